/* The fit's baseline: the same NLopt calls the program's fit makes, made
 * directly from C, each callback walking the same network in C. The calls
 * are those of a trace recorded from one run of the fit (fit_bench.cpp):
 * every nlopt_* call with its arguments, and for every call NLopt made of
 * the fit's functions what they handed back (so that NLopt takes the very
 * same path) and how many walks of the network over every target frequency
 * the fit's function did there, which the baseline does in C at the point
 * NLopt asks for. */
#ifndef VESPAD_BENCH_FIT_DIRECT_H
#define VESPAD_BENCH_FIT_DIRECT_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { kFitDirectMaxParts = 6, kFitDirectMaxTargets = 16 };

/* The network and the frequencies the fit looks at. */
struct fit_direct_network {
  int parts;
  int series[kFitDirectMaxParts];
  double react[kFitDirectMaxParts]; /* at the part's own frequency */
  double freq_mhz[kFitDirectMaxParts];
  double q[kFitDirectMaxParts]; /* 0: lossless */
  int free_part[kFitDirectMaxParts];
  int as_parts; /* reactances follow the frequency */
  int targets;
  double f_mhz[kFitDirectMaxTargets];
  double load_r[kFitDirectMaxTargets], load_x[kFitDirectMaxTargets];
  int limited; /* the values are limit ratios through the line */
  double limit[kFitDirectMaxTargets], line_degrees[kFitDirectMaxTargets];
  double line_zc;
  double z0;
  int lossy; /* the efficiency at each target too */
};

enum fit_direct_kind {
  FIT_DIRECT_CREATE,       /* alg, n */
  FIT_DIRECT_DESTROY,      /* */
  FIT_DIRECT_OPTIMIZE,     /* values: the start, n */
  FIT_DIRECT_LOWER,        /* values: n */
  FIT_DIRECT_UPPER,        /* values: n */
  FIT_DIRECT_OBJECTIVE,    /* */
  FIT_DIRECT_CONSTRAINT,   /* m, values: the tolerances, m */
  FIT_DIRECT_FTOL_REL,     /* value */
  FIT_DIRECT_XTOL_ABS1,    /* value */
  FIT_DIRECT_STOPVAL,      /* value */
  FIT_DIRECT_MAXEVAL,      /* m */
  FIT_DIRECT_INITIAL_STEP, /* values: n */
  FIT_DIRECT_SRAND         /* m holds the seed */
};

struct fit_direct_event {
  int kind;
  int opt; /* which of the optimisers made so far */
  int alg;
  unsigned n, m;
  double value;
  const double* values;
};

/* One call NLopt made of the fit's objective or constraints. */
struct fit_direct_call {
  int walks;            /* walks over every target, the first at the point */
  int gradient;         /* the call asked for derivatives (walks at x + h e_d) */
  double value;         /* an objective's value */
  const double* result; /* a constraint's m results, or NULL */
  const double* grad;   /* what the call wrote into grad, or NULL */
};

struct fit_direct_trace {
  const struct fit_direct_event* events;
  size_t event_count;
  const struct fit_direct_call* calls;
  size_t call_count;
  long outside_walks; /* walks the fit made outside NLopt's calls */
};

/* Replays the trace; returns a sum of what the walks found, so that they
 * cannot be left out. */
double fit_direct_run(const struct fit_direct_trace* trace, const struct fit_direct_network* net);

#ifdef __cplusplus
}
#endif

#endif
