#include "run/run.h"

#include "pc/exec/run_signals.h"
#include "run/bags.h"
#include "run/mdriver.h"
#include "run/report.h"
#include "run/route.h"
#include "run/times.h"

void run_all() {
    report_begin();
    // From here an ending signal ends the run at its next wait, through the
    // orderly end that puts the day's log back.
    run_signals_arm();
    figure_times();
    build_rte();
    run_mdriv();
    kill_rte();
    run_mdist();
}
