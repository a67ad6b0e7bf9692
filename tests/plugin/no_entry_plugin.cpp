// A shared object that is no plug-in: it exports no describe entry.
extern "C" __attribute__((visibility("default"))) int not_a_plugin() { return 1; }
