#pragma once

namespace plugins {

// Plug-ins may leave the floating-point unit in another rounding mode or with exceptions
// unmasked (their runtimes set it up as they like). Every call into a plug-in runs under this
// guard, which puts back the caller's x87 control word and SSE control/status register, so the
// rounding of sizes never changes and no division traps.
class FloatingPointGuard {
public:
    FloatingPointGuard() {
        __asm__ __volatile__("fnstcw %0" : "=m"(x87Control_));
        __asm__ __volatile__("stmxcsr %0" : "=m"(sseControl_));
    }
    ~FloatingPointGuard() {
        // Pending x87 exceptions are dropped first, or unmasking could raise them.
        __asm__ __volatile__("fnclex\n\tfldcw %0" : : "m"(x87Control_));
        __asm__ __volatile__("ldmxcsr %0" : : "m"(sseControl_));
    }
    // Our own state while a plug-in calls us back: every exception masked, rounding to nearest.
    static void UseDefaults() {
        const unsigned short x87 = 0x037F;
        const unsigned int sse = 0x1F80;
        __asm__ __volatile__("fnclex\n\tfldcw %0" : : "m"(x87));
        __asm__ __volatile__("ldmxcsr %0" : : "m"(sse));
    }
    FloatingPointGuard(const FloatingPointGuard&) = delete;
    FloatingPointGuard& operator=(const FloatingPointGuard&) = delete;

private:
    unsigned short x87Control_ = 0;
    unsigned int sseControl_ = 0;
};

}  // namespace plugins
