// Entry point; the start-up sequence lives in startup.cpp.
#include "startup.h"

int main(int argc, char** argv)
{
    return run_program(argc, argv);
}
