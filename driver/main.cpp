/*
 * Passes the command line to rushpoll_main, whose result becomes the exit code.
 */
#include "driver/driver.h"

int main(int argc, char **argv) {
    return rushpoll_main(argc, argv);
}
