// The fault guard: a small assembly trampoline per processor that registers a frame-based
// exception handler for the duration of one call, and the handler, which turns an exception
// that left the plug-in's code into a return from the trampoline.
//
// The trampoline saves every register the calling convention lets us keep (and, on x86-64,
// xmm6 to xmm15) in its own frame, then calls the body. When an exception is dispatched, the
// system asks the handlers of the frames between the fault and the trampoline first, so a
// plug-in that catches its own exceptions keeps working. One that reaches the trampoline's
// handler is answered with "continue execution" in a context that points at the trampoline's
// resume label with the stack pointer of its frame: the resume code restores the saved
// registers from that frame and returns 1. No code of the plug-in runs after its fault.
#include "plugins/FaultGuard.h"

#include <csignal>
#include <mutex>

#include <windows.h>

#include "plugins/FloatingPointGuard.h"

extern "C" {
int trapella_guarded_call(plugins::guard_detail::Body body, void* call, plugins::FaultCode* code);
void trapella_guard_resume();
int __cdecl trapella_guard_handler(EXCEPTION_RECORD* record, void* frame, CONTEXT* context, void* dispatcher);
}

#if defined(__x86_64__)

// Unwind information names trapella_guard_handler as the frame's language handler. The frame,
// whose address the system passes to the handler (the stack pointer after the prologue), holds
// the callee's home area at 0, xmm6..xmm15 from 0x20 and where to store the code at 0xc0.
__asm__(R"(
    .text
    .p2align 4
    .globl trapella_guarded_call
    .def trapella_guarded_call; .scl 2; .type 32; .endef
    .seh_proc trapella_guarded_call
trapella_guarded_call:
    pushq %rbp
    .seh_pushreg %rbp
    pushq %rbx
    .seh_pushreg %rbx
    pushq %rsi
    .seh_pushreg %rsi
    pushq %rdi
    .seh_pushreg %rdi
    pushq %r12
    .seh_pushreg %r12
    pushq %r13
    .seh_pushreg %r13
    pushq %r14
    .seh_pushreg %r14
    pushq %r15
    .seh_pushreg %r15
    subq $0xd8, %rsp
    .seh_stackalloc 0xd8
    movaps %xmm6, 0x20(%rsp)
    .seh_savexmm %xmm6, 0x20
    movaps %xmm7, 0x30(%rsp)
    .seh_savexmm %xmm7, 0x30
    movaps %xmm8, 0x40(%rsp)
    .seh_savexmm %xmm8, 0x40
    movaps %xmm9, 0x50(%rsp)
    .seh_savexmm %xmm9, 0x50
    movaps %xmm10, 0x60(%rsp)
    .seh_savexmm %xmm10, 0x60
    movaps %xmm11, 0x70(%rsp)
    .seh_savexmm %xmm11, 0x70
    movaps %xmm12, 0x80(%rsp)
    .seh_savexmm %xmm12, 0x80
    movaps %xmm13, 0x90(%rsp)
    .seh_savexmm %xmm13, 0x90
    movaps %xmm14, 0xa0(%rsp)
    .seh_savexmm %xmm14, 0xa0
    movaps %xmm15, 0xb0(%rsp)
    .seh_savexmm %xmm15, 0xb0
    .seh_endprologue
    .seh_handler trapella_guard_handler, @except
    movq %r8, 0xc0(%rsp)
    movq %rcx, %rax
    movq %rdx, %rcx
    callq *%rax
    xorl %eax, %eax
    jmp 1f
    .globl trapella_guard_resume
trapella_guard_resume:
    cld
    fninit
    movl $1, %eax
1:
    movaps 0x20(%rsp), %xmm6
    movaps 0x30(%rsp), %xmm7
    movaps 0x40(%rsp), %xmm8
    movaps 0x50(%rsp), %xmm9
    movaps 0x60(%rsp), %xmm10
    movaps 0x70(%rsp), %xmm11
    movaps 0x80(%rsp), %xmm12
    movaps 0x90(%rsp), %xmm13
    movaps 0xa0(%rsp), %xmm14
    movaps 0xb0(%rsp), %xmm15
    addq $0xd8, %rsp
    popq %r15
    popq %r14
    popq %r13
    popq %r12
    popq %rdi
    popq %rsi
    popq %rbx
    popq %rbp
    retq
    .seh_endproc
)");

namespace {
constexpr std::size_t CodeSlot = 0xc0;
}

#elif defined(__i386__)

// An exception registration record pushed on the thread's handler chain (fs:[0]) for the call:
// the previous record, the handler, and, beyond what the system reads, where to store the
// code. Resuming, the stack pointer is the record's address; the chain is cut back to what it
// was before the call, dropping any records the plug-in left.
__asm__(R"(
    .text
    .p2align 4
    .globl _trapella_guarded_call
    .def _trapella_guarded_call; .scl 2; .type 32; .endef
_trapella_guarded_call:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushl 16(%ebp)
    pushl $_trapella_guard_handler
    pushl %fs:0
    movl %esp, %fs:0
    pushl 12(%ebp)
    calll *8(%ebp)
    addl $4, %esp
    xorl %eax, %eax
    jmp 1f
    .globl _trapella_guard_resume
_trapella_guard_resume:
    cld
    fninit
    movl $1, %eax
1:
    popl %ecx
    movl %ecx, %fs:0
    addl $8, %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl
)"
#if defined(__clang__)
// Where a linker writes a SafeSEH table, Windows calls no handler that the table leaves out. GNU
// as knows no such directive, and GNU ld writes no such table (the release check sees to it).
"    .safeseh _trapella_guard_handler\n"
#endif
);

namespace {
constexpr std::size_t CodeSlot = 2 * sizeof(void*);
}

#else
#error "The fault guard knows the x86 and x86-64 processors only."
#endif

extern "C" int __cdecl trapella_guard_handler(EXCEPTION_RECORD* record, void* frame, CONTEXT* context, void*) {
    // An unwind passing by is some outer frame's business; we never start one.
    if (record->ExceptionFlags & EXCEPTION_UNWIND) return ExceptionContinueSearch;
    plugins::FaultCode* const code = *reinterpret_cast<plugins::FaultCode**>(static_cast<char*>(frame) + CodeSlot);
    *code = record->ExceptionCode;
    const auto stack = reinterpret_cast<std::uintptr_t>(frame);
    const auto resume = reinterpret_cast<std::uintptr_t>(&trapella_guard_resume);
#if defined(__x86_64__)
    context->Rsp = stack;
    context->Rip = resume;
#else
    context->Esp = stack;
    context->Eip = resume;
#endif
    // A C++ throw is raised as non-continuable; we continue elsewhere, not after the raise.
    record->ExceptionFlags &= ~static_cast<DWORD>(EXCEPTION_NONCONTINUABLE);
    return ExceptionContinueExecution;
}

namespace plugins::guard_detail {

namespace {

// A plug-in's C runtime may end the process through abort() (a failed assertion, or a C++
// exception that its unwinder cannot carry past its own frames). Where it shares our runtime,
// the abort reaches this signal handler first, which turns it into an exception for the guard.
constexpr FaultCode AbortedFault = 0xE0414254;

void __cdecl AbortAsFault(int) {
    // The runtime puts the default back before calling a handler: another thread's guarded call
    // may still need this one.
    std::signal(SIGABRT, &AbortAsFault);
    RaiseException(AbortedFault, EXCEPTION_NONCONTINUABLE, 0, nullptr);
}

// The handler is the process's, and guarded calls run on several threads at once (the open
// dialog's preview beside the window thread): installed while any of them runs, the handler
// found before put back when the last one ends.
class AbortAsFaultScope {
public:
    AbortAsFaultScope() {
        const std::lock_guard<std::mutex> lock(Lock());
        if (Users()++ == 0) Before() = std::signal(SIGABRT, &AbortAsFault);
    }
    ~AbortAsFaultScope() {
        const std::lock_guard<std::mutex> lock(Lock());
        if (--Users() == 0) std::signal(SIGABRT, Before());
    }
    AbortAsFaultScope(const AbortAsFaultScope&) = delete;
    AbortAsFaultScope& operator=(const AbortAsFaultScope&) = delete;

private:
    using Handler = void(__cdecl*)(int);
    static std::mutex& Lock() {
        static std::mutex lock;
        return lock;
    }
    static int& Users() {
        static int users = 0;
        return users;
    }
    static Handler& Before() {
        static Handler before = nullptr;
        return before;
    }
};

// A stack overflow is raised when the stack's guard page comes within the thread's guaranteed
// reserve of the stack's end, and is dispatched on that reserve. The system's default reserve is
// too small for some dispatchers (Wine's needs more than a page on x86-64), and a stack that is
// already committed down to its end (Wine commits the main thread's whole stack) has its only
// guard page right at the end. So the thread keeps a larger reserve, and a guard page sits just
// above it: put there before the first guarded call, and again after each overflow used it up.
constexpr ULONG StackReserve = 64 * 1024;

void ArmStackGuard() {
    static thread_local bool reserved = false;
    if (!reserved) {
        ULONG reserve = StackReserve;
        SetThreadStackGuarantee(&reserve);
        reserved = true;
    }
    MEMORY_BASIC_INFORMATION stack{};
    if (!VirtualQuery(&stack, &stack, sizeof stack)) return;
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    // The stack's lowest page never becomes accessible; the reserve lies above it.
    char* const guard = static_cast<char*>(stack.AllocationBase) + system.dwPageSize + StackReserve;
    MEMORY_BASIC_INFORMATION page{};
    if (!VirtualQuery(guard, &page, sizeof page) || page.AllocationBase != stack.AllocationBase) return;
    // Not yet committed: the system's own guard page is still higher up, where it belongs.
    if (page.State != MEM_COMMIT || (page.Protect & PAGE_GUARD)) return;
    DWORD previous = 0;
    VirtualProtect(guard, system.dwPageSize, PAGE_READWRITE | PAGE_GUARD, &previous);
}

}  // namespace

bool Run(Body body, void* call, FaultCode& code) {
    static thread_local bool armed = false;
    if (!armed) ArmStackGuard();
    armed = true;
    FloatingPointGuard floatingPoint;  // the plug-in's floating-point state, also after a fault
    code = 0;
    bool returned = false;
    {
        const AbortAsFaultScope abortAsFault;
        returned = trapella_guarded_call(body, call, &code) == 0;
    }
    // The overflow used up the guard page; without it the next one would end us.
    if (!returned && code == EXCEPTION_STACK_OVERFLOW) ArmStackGuard();
    return returned;
}

}  // namespace plugins::guard_detail
