// What the two libraries export, and under which linker names.
//
// Both libraries are built with hidden visibility: a function is part of the binary
// interface only when a public header declares it with BRISK_API. The platform's classic
// names (CreateWindow, GetMessage, MessageBox, _lopen, _inp, OpenComm...) stay the names of
// the source interface, but each carries BRISK_SYMBOL, so its linker name is the name with
// the prefix "brisk_" (brisk_CreateWindow): another library in the process that exports a
// CreateWindow of its own does not meet ours. The serial library's own names (SERIALOPENPORT
// and its companions) and those that begin with Brisk are linked as they are spelled.
#ifndef BRISKLANE_EXPORT_H
#define BRISKLANE_EXPORT_H

#if defined(__GNUC__) || defined(__clang__)
#define BRISK_API __attribute__((visibility("default")))
#define BRISK_SYMBOL(name) __asm__("brisk_" #name)
// A class nested in an exported class that stays the library's own (an implementation).
#define BRISK_LOCAL __attribute__((visibility("hidden")))
#else
#error "the Brisklane headers need GCC or Clang (visibility and linker names)"
#endif

#endif  // BRISKLANE_EXPORT_H
