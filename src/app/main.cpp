#include "app/startup.h"
#include "core/system/process.h"

int main(int argc, char** argv) {
    // A reader that has gone away or a file size limit reached while saving is a write
    // error in the report, not a silent death.
    velmora::ignore_write_signals();
    return velmora::velmora_main(argc, argv);
}
