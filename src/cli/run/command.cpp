/*
 * Default Serve for commands that do not serve ports themselves: calling it throws logic_error.
 */
#include "run/command.h"

#include <stdexcept>

namespace cli {

int Command::Serve(const RunSetup&, const std::vector<PortArgument>&,
                   const std::vector<std::string>&) const {
  throw std::logic_error("this command runs once per port");
}

}  // namespace cli
