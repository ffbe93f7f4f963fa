#pragma once
// A plug-in is code we did not write and cannot fix. Every call into one runs under this guard,
// so that a fault inside it ends that call and nothing else.
#include <memory>
#include <type_traits>
#include <utility>

namespace plugins {

// The code of the exception that ended a guarded call (EXCEPTION_ACCESS_VIOLATION and the like).
using FaultCode = unsigned long;

namespace guard_detail {
using Body = void (*)(void* call);
bool Run(Body body, void* call, FaultCode& code);
template <class F>
void Invoke(void* call) {
    (*static_cast<F*>(call))();
}
}  // namespace guard_detail

// Runs call() (a call into a plug-in) under a frame-based exception handler that sees only what
// the plug-in does not handle itself: an access violation, a division by zero, a stack
// overflow, an escaping C++ or other software exception, an abort() in its runtime. Such a
// fault ends the call at once: none of the plug-in's code runs after it; our registers, stack,
// floating-point state and stack guard page are put back, and the result is false with the
// exception's code in code. Returns true when call returned.
//
// After a fault the frames of call are abandoned without unwinding: call must hold nothing that
// needs destroying (a lambda that stores a plug-in's result through a reference). It must not
// be noexcept either, or an escaping C++ exception would end the program before the guard saw it.
// Our own code inside call must not throw: an exception of ours would be taken for a fault of
// the plug-in's (its frames abandoned, not unwound), so call holds only the call into the plug-in
// and plain stores of what it returns.
template <class F>
bool RunGuarded(F&& call, FaultCode& code) {
    void* const target = const_cast<void*>(static_cast<const void*>(std::addressof(call)));
    return guard_detail::Run(&guard_detail::Invoke<std::remove_reference_t<F>>, target, code);
}

template <class F>
bool RunGuarded(F&& call) {
    FaultCode ignored = 0;
    return RunGuarded(std::forward<F>(call), ignored);
}

}  // namespace plugins
