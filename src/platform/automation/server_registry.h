// The process-wide registry of automation servers: ProgID to class id to
// factory, the stand-in for the system's class registry. Hosts and plug-ins
// register their servers; nothing is registered by default, so every
// ProgID is unknown until then.
#pragma once

// Exported from the engine's shared library for hosts and plug-ins.
#define TARVOKIT_AUTOMATION_API __attribute__((visibility("default")))

#include <string>

#include "platform/automation/dispatch.h"

namespace tarvokit::automation {

// Makes a new server object and hands out its dispatch interface (one
// reference); S_OK or a failure code.
using DispatchFactory = int32_t (*)(Dispatch** out);

// Registers (or replaces) the server of a ProgID; false for an empty
// ProgID or a null factory.
TARVOKIT_AUTOMATION_API bool register_automation_server(char const* prog_id, Guid const& clsid,
                                                        DispatchFactory factory);
// Removes a ProgID and its class id (a plug-in that is unloaded).
TARVOKIT_AUTOMATION_API void unregister_automation_server(char const* prog_id);

// The class id of a ProgID (compared without case); CO_E_CLASSSTRING when
// unknown.
int32_t clsid_from_prog_id(std::string const& prog_id, Guid* out);
// A new server object of the class id; the context bits are accepted and
// ignored; only the dispatch interface id is served (E_NOINTERFACE).
int32_t create_instance(Guid const& clsid, uint32_t context, Guid const& iid, Dispatch** out);

}  // namespace tarvokit::automation
