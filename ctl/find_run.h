#pragma once
// `find`: a sensor whose address and rate nobody wrote down. At each rate of the search plan
// (commands/find_plan.h) the port is opened afresh at that rate and every address is asked
// once, with the rate's short wait; each sensor that answers is printed as it is found.

#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "ctl/options.h"
#include "ctl/output.h"
#include "ctl/port_choice.h"
#include "toolkit/event_loop.h"
#include "transport/loop_line.h"

namespace kt7604::ctl {

class FindRun {
public:
    // `finish` is called once with the exit status: 0 when a sensor was found, the no-answer
    // status when none, the port's when it cannot be opened.
    FindRun(toolkit::EventLoop& loop, const Options& options, PortChoice port,
            std::chrono::milliseconds connectTimeout, Output& output,
            std::function<void(int)> finish);

    void Start();
    // Ctrl+C: what was found stays printed; 0 when something was, 130 otherwise.
    void Interrupt();

private:
    void NextRate();
    void Search(int baud);
    void EndRate();
    void Finish(int code);

    toolkit::EventLoop& loop_;
    Options options_;
    PortChoice port_;
    std::chrono::milliseconds connectTimeout_;
    Output& output_;
    std::function<void(int)> finish_;
    std::vector<int> rates_;
    std::size_t nextRate_ = 0;
    std::unique_ptr<transport::LoopLine> line_;
    std::vector<std::pair<int, int>> found_;  // station, rate
    bool stop_ = false;
    bool finished_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kt7604::ctl
