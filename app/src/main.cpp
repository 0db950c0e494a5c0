/*
 * Hands the command line to app::run and returns its result.
 */
#include "app/src/lib.hpp"

int main(int argc, char** argv) { return app::run(argc, argv); }
