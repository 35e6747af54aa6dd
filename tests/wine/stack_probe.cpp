#include "stack_probe.h"

#if defined(__i386__)

namespace wine_test {

namespace {

// cdecl: (function, dwords, returns_double, eax_out) -> bytes removed.
// EBX, ESI, EDI and EBP survive the callee by either convention; ESI keeps the
// stack pointer to return to, EDI the one the callee was handed. The arguments
// are laid out so that the callee starts on a 16-byte boundary, as GCC's code
// may assume.
extern "C" __attribute__((naked, cdecl)) std::uint32_t probe_call_raw(const void*, std::uint32_t,
                                                                      std::uint32_t,
                                                                      std::uint32_t*) {
  asm volatile(
      "pushl %ebp\n\t"
      "movl %esp, %ebp\n\t"
      "pushl %ebx\n\t"
      "pushl %esi\n\t"
      "pushl %edi\n\t"
      "movl %esp, %esi\n\t"
      "movl 12(%ebp), %ecx\n\t"
      "leal 0(,%ecx,4), %edx\n\t"
      "movl %esp, %eax\n\t"
      "subl %edx, %eax\n\t"
      "andl $-16, %eax\n\t"
      "addl %edx, %eax\n\t"
      "movl %eax, %esp\n"
      "1:\n\t"
      "testl %ecx, %ecx\n\t"
      "jz 2f\n\t"
      "pushl $0\n\t"
      "decl %ecx\n\t"
      "jmp 1b\n"
      "2:\n\t"
      "movl %esp, %edi\n\t"
      "call *8(%ebp)\n\t"
      "movl 20(%ebp), %ecx\n\t"
      "movl %eax, (%ecx)\n\t"
      "cmpl $0, 16(%ebp)\n\t"
      "je 3f\n\t"
      "fstp %st(0)\n"
      "3:\n\t"
      "movl %esp, %eax\n\t"
      "subl %edi, %eax\n\t"
      "movl %esi, %esp\n\t"
      "popl %edi\n\t"
      "popl %esi\n\t"
      "popl %ebx\n\t"
      "popl %ebp\n\t"
      "ret\n");
}

}  // namespace

ProbeResult probe_call(const void* function, std::uint32_t dwords, bool returns_double) {
  ProbeResult result{};
  result.removed_bytes = probe_call_raw(function, dwords, returns_double ? 1 : 0, &result.eax);
  return result;
}

}  // namespace wine_test

#endif
