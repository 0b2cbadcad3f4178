// The one error an action can end with. It is thrown at the point where the
// arithmetic fails, so whatever was drawn before stays on the picture; the
// main window shows its text and makes itself ready again.
#pragma once

#include <stdexcept>
#include <string>

namespace numerics {

class ActionError : public std::runtime_error {
  public:
    static ActionError division_by_zero() { return ActionError("Floating point division by zero"); }
    static ActionError invalid_operation() {
        return ActionError("Invalid floating point operation");
    }
    static ActionError range_check() { return ActionError("Range check error"); }
    // Own samples whose estimate the doubles cannot carry: values too close
    // together, a spread too narrow, a curve past the doubles; `why` says
    // which, with its numbers.
    static ActionError beyond_doubles(const std::string& why) { return ActionError(why); }
    // A view of own samples asked of a choice that has none (the cumulative
    // distribution of a boundary without a closed form); `why` says which.
    static ActionError not_offered(const std::string& why) { return ActionError(why); }

    // An argument outside the range it may take (a band's level, a count of
    // resamples or spreads); `why` names the range.
    static ActionError out_of_range(const std::string& why) { return ActionError(why); }

  private:
    explicit ActionError(const std::string& text) : std::runtime_error(text) {}
};

}  // namespace numerics
