// Entry point; the start-up sequence lives in startup.cpp.
#include "ui/startup.h"

int main(int argc, char** argv)
{
    return run_program(argc, argv);
}
