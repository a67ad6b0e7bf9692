// The SQL tests connect through unixODBC, which leaves allocations of its
// own in a module it has unloaded by the time the leak check runs at exit;
// its frames cannot be named, so no suppression can match them. The leak
// check is turned off for this program only: the engine's SQL code is
// leak-checked by the scripted tests, which stand in for the driver manager.
extern "C" __attribute__((visibility("default"), used)) int __lsan_is_turned_off() { return 1; }
