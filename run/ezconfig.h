// E-Z configuration: the node list filled from the routing file's
// BAG CONSOLIDATION section.
#pragma once

// 0 when the section header was found, 254 when the file has none, 255 when
// the routing file cannot be opened. Writes only the entries it makes.
int auto_config();
