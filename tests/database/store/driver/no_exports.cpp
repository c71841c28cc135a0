// A rendering driver without the database exports.
extern "C" __attribute__((visibility("default"))) int NoDatabaseHere() { return 0; }
