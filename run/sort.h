// Node list sorting: the 40 entries of CONFIG in one of four orders.
#pragma once

// 1: net/node descending; 2: ascending; 3: priority descending;
// 4: priority ascending (empty entries last in 2 to 4). Other values: nothing.
void sort(int opt);
