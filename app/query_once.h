#pragma once
// kt7604 --query-once: the window's own check that it reaches the sensor. Once the window is
// up, one click of the single query; then the five values that the reply put into the window
// are printed on stdout and the program ends with 0. A message the window would show instead
// (a start-up error, a closed port) is printed on stderr and ends it with 1, as does no reply
// within a few seconds.

namespace kt7604 {
class Tool;
}

namespace kt7604::app {

// Call before tool.Start(), so that a message of the start-up is caught as well.
void QueryOnce(Tool& tool);

}  // namespace kt7604::app
