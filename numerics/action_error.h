// The one error an action can end with. It is thrown at the point where the
// arithmetic fails, so whatever was drawn before stays on the picture; the
// main window shows its text and makes itself ready again.
#pragma once

#include <stdexcept>

namespace numerics {

class ActionError : public std::runtime_error {
  public:
    static ActionError division_by_zero() { return ActionError("Floating point division by zero"); }
    static ActionError invalid_operation() {
        return ActionError("Invalid floating point operation");
    }
    static ActionError range_check() { return ActionError("Range check error"); }

  private:
    explicit ActionError(const char* text) : std::runtime_error(text) {}
};

}  // namespace numerics
