// Entry point.
#include "app/app.h"

int main(int argc, char** argv) {
    contrail::AppOptions options;
    // Any code, even the 0 of --help, ends the program here.
    if (auto code = contrail::parseCommandLine(argc, argv, options)) return *code;
    return contrail::runApp(options);
}
