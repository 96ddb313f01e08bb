#include "run/run.h"

#include "run/bags.h"
#include "run/mdriver.h"
#include "run/report.h"
#include "run/route.h"
#include "run/times.h"

void run_all() {
    report_begin();
    figure_times();
    build_rte();
    run_mdriv();
    kill_rte();
    run_mdist();
}
