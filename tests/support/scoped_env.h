#pragma once
// Sets an environment variable for the lifetime of the object and then restores what was
// there (for example KT7604_COM<N>, to point a port number at a test's pseudo-terminal).

#include <stdlib.h>

#include <optional>
#include <string>

namespace kt7604::testing {

class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::string& value) : name_(std::move(name)) {
        if (const char* old = ::getenv(name_.c_str())) {
            previous_ = old;
        }
        Set(value.c_str());
    }
    ~ScopedEnv() { Set(previous_ ? previous_->c_str() : nullptr); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // nullptr removes the variable.
    void Set(const char* value) {
#ifdef _WIN32
        ::_putenv_s(name_.c_str(), value != nullptr ? value : "");
#else
        if (value != nullptr) {
            ::setenv(name_.c_str(), value, 1);
        } else {
            ::unsetenv(name_.c_str());
        }
#endif
    }

    std::string name_;
    std::optional<std::string> previous_;
};

}  // namespace kt7604::testing
