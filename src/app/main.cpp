#include <csignal>

#include "app/startup.h"

int main(int argc, char** argv) {
    // A file size limit reached while saving is a write error in the report, not a
    // silent death.
    std::signal(SIGXFSZ, SIG_IGN);
    return velmora::velmora_main(argc, argv);
}
