// The program's top level: start-up, command line, the decision and the run.
#pragma once

int rushpoll_main(int argc, char **argv);
