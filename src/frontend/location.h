// document_location_st: a source span, the position type of the whole front
// end. Tokens, syntax-tree nodes, debug records and error reports carry it.
// The records are public (hosts receive them from syntax classification),
// so they are defined with the exported interface.
#pragma once

#include "tarvokit/source_location.h"
