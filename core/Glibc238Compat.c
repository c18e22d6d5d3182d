/*
 * The VST 3 SDK / VSTGUI archives we link were built by GCC 14 against glibc 2.38.
 * Linked with Debian 12's GCC 12 and glibc 2.36 they leave exactly three symbols
 * undefined: glibc 2.38's C23 names of strtol and sscanf, and GCC 14's runtime
 * helper that terminates when an exception escapes a noexcept function.
 * This file supplies those three, mapped onto what the older runtime has.
 */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

long __isoc23_strtol(const char* nptr, char** endptr, int base)
{
    return strtol(nptr, endptr, base);
}

int __isoc23_sscanf(const char* str, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = vsscanf(str, format, args);
    va_end(args);
    return result;
}

void* __cxa_begin_catch(void* exception) __attribute__((weak));
void std_terminate_bridge(void) __asm__("_ZSt9terminatev") __attribute__((noreturn));

void __cxa_call_terminate(void* exception) __attribute__((noreturn));
void __cxa_call_terminate(void* exception)
{
    if (exception && __cxa_begin_catch)
        __cxa_begin_catch(exception);
    std_terminate_bridge();
}
