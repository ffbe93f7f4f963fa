/* The few build settings libjpeg-turbo's transupp.c reads from the library's private
   configuration header, which the library's build does not install. */
#ifndef TRAPELLA_JCONFIGINT_H
#define TRAPELLA_JCONFIGINT_H
#define INLINE __inline__ __attribute__((always_inline))
#define THREAD_LOCAL
#define PACKAGE_NAME "libjpeg-turbo"
#if defined(__has_attribute) && __has_attribute(fallthrough)
#define FALLTHROUGH __attribute__((fallthrough));
#else
#define FALLTHROUGH
#endif
#endif
