/*
 * Passes the command line to app::run and exits with its result.
 */
#include "app/ui/shell/program_window.hpp"

int main(int argc, char** argv) { return app::run(argc, argv); }
