// Compiled by the layering tests only: includes JJ_PROBE_HEADER with the
// include path of the layer the probe target links, and nothing else.
#include JJ_PROBE_HEADER
