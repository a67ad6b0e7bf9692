// Visibility of the engine's interface.
//
// The engine is compiled with hidden visibility; everything that hosts and
// plug-ins may call across the library boundary is marked TARVOKIT_API.
#pragma once

#define TARVOKIT_API __attribute__((visibility("default")))
