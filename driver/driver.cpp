#include "driver/driver.h"

int rushpoll_main(int, char **) { return 0; }
