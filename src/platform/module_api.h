// What the platform's own modules call (the X11 desktop, loaded when it is chosen): these
// internal calls are exported from the shared platform library for them, beside the public
// interface and never declared in a public header.
#pragma once

#define BRISK_MODULE_API __attribute__((visibility("default")))
