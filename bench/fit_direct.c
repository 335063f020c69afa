/* The fit's NLopt calls made directly from C: see fit_direct.h. */
#include "fit_direct.h"

#include <complex.h>
#include <math.h>
#include <nlopt.h>
#include <stdio.h>
#include <string.h>

/* Replays a recorded fit by issuing the same NLopt calls in the same order, so its running time
   can be set against the fit's own. The run function steps through the events. While an optimize
   event runs, NLopt calls back into the objective and constraints, which take the recorded calls
   one after another, walk the network as often as the fit did, and hand back the recorded numbers.
   The order of events and calls must therefore stay as recorded. What the walks compute goes only
   into a running sum, which keeps the work from being dropped. */
typedef double complex cplx;

/* One replay's state, shared by all its optimizers through the callbacks' data pointer; next is
   the cursor into calls and only moves forward. */
struct replay {
  const struct fit_direct_network* net;
  const struct fit_direct_call* calls;
  size_t call_count, next;
  int free_count;
  double sink;
};

/* A positive reactance grows with frequency and a negative one shrinks: 42.43 given at 1.0 MHz
   becomes 42.85 at 1.01, and -42.43 becomes -42.01. */
static double reactance_at(const struct fit_direct_network* net, int k, double react, double f) {
  if (!net->as_parts) return react;
  return react > 0 ? react * (f / net->freq_mhz[k]) : react * (net->freq_mhz[k] / f);
}

/* Non-finite impedances and 0/0 count as full reflection, 1. Dividing z and z0 by the same scale
   leaves the ratio unchanged. */
static double gamma_of(cplx z, double z0) {
  if (!isfinite(creal(z)) || !isfinite(cimag(z))) return 1;
  double scale = fmax(fabs(creal(z)), fabs(cimag(z)));
  if (scale > 1e150) {
    z /= scale;
    z0 /= scale;
  }
  double g = cabs(z - z0) / cabs(z + z0);
  return isnan(g) ? 1 : g;
}

/* Whole quarter turns are taken out first, so cos and sin see at most 45 degrees and multiples of
   90 come out exact. For 120 degrees, quarters is 1 and rest 30, and case 1 gives c = -0.5, s =
   0.866. */
static cplx through_line(cplx z, double zc, double degrees) {
  double turn = fmod(degrees, 360.0);
  double quarters = nearbyint(turn / 90);
  double rest = (turn - 90 * quarters) * (M_PI / 180);
  double c = cos(rest), s = sin(rest), t;
  switch ((int)quarters & 3) {
    case 1:
      t = c;
      c = -s;
      s = t;
      break;
    case 2:
      c = -c;
      s = -s;
      break;
    case 3:
      t = s;
      s = -c;
      c = t;
      break;
    default:
      break;
  }
  /* Written with cos and sin instead of tan, so a quarter wave needs no infinite value and gives
     zc * zc / z. */
  return zc * (z * c + I * zc * s) / (zc * c + I * z * s);
}

/* One walk of the network over every target at the search's point u: the
 * value at each (|Γ|, or the limit ratio) into g, the efficiency into e. */
static void walk(struct replay* r, const double* u, double* gs, double* es) {
  const struct fit_direct_network* net = r->net;
  double react[kFitDirectMaxParts];
  int j = 0;
  /* u holds logarithms of scale factors for the free parts only, packed, hence the separate index
     j; exp keeps each reactance's sign, and 0 leaves it as it was. */
  for (int k = 0; k < net->parts; ++k)
    react[k] = net->free_part[k] ? net->react[k] * exp(u[j++]) : net->react[k];
  for (int t = 0; t < net->targets; ++t) {
    double f = net->f_mhz[t];
    cplx z = CMPLX(net->load_r[t], net->load_x[t]);
    double eff = 1;
    for (int k = 0; k < net->parts; ++k) {
      double x = reactance_at(net, k, react[k], f);
      cplx zp = CMPLX(net->q[k] > 0 ? fabs(x) / net->q[k] : 0.0, x);
      if (net->series[k]) {
        cplx next = z + zp;
        /* Series parts share one current, so the power passed on is the ratio of resistances; the
           parallel branch shares one voltage and uses conductances. */
        if (net->lossy && net->q[k] > 0) eff *= creal(z) / creal(next);
        z = next;
      } else {
        cplx y = 1.0 / z, next = y + 1.0 / zp;
        if (net->lossy && net->q[k] > 0) eff *= creal(y) / creal(next);
        z = 1.0 / next;
      }
    }
    double g;
    if (net->limited) {
      if (net->line_degrees[t] > 0) z = through_line(z, net->line_zc, net->line_degrees[t]);
      g = gamma_of(z, net->z0);
      /* 2g / (1 - g) is VSWR - 1, so 1 means exactly at the limit: g = 0.2 is VSWR 1.5, and
         against a limit of 1.2 gives 2.5. The cap keeps total reflection finite. */
      g = g < 1 ? fmin(1e150, 2 * g / ((1 - g) * (net->limit[t] - 1))) : 1e150;
    } else {
      g = gamma_of(z, net->z0);
    }
    gs[t] = g;
    es[t] = eff;
  }
}

/* What the fit's functions make of the walks, in the same arithmetic: a
 * descent's smoothed worst (the p-norm, p = 64, the middle of the fit's
 * three), or an epigraph's constraints and their differences. */
static const struct fit_direct_call* take_call(struct replay* r, const double* x, unsigned n) {
  if (r->next >= r->call_count) return NULL;
  const struct fit_direct_call* call = &r->calls[r->next++];
  const struct fit_direct_network* net = r->net;
  double g[kFitDirectMaxTargets], e[kFitDirectMaxTargets];
  /* An epigraph's objective makes no walk, but its call is still used up so the cursor stays in
     step. */
  if (call->walks == 0) return call;
  walk(r, x, g, e);
  double worst = 0, lowest = 1;
  for (int t = 0; t < net->targets; ++t) {
    worst = fmax(worst, g[t]);
    lowest = fmin(lowest, e[t]);
  }
  /* Only constraint calls carry a result, so NULL marks a descent's objective. */
  if (call->result == NULL) {
    double sum = 0;
    /* Dividing by the worst keeps the powers at 1 or below; six squarings make the 64th power. A
       worst of 0 skips the loop and its 0/0. */
    for (int t = 0; t < net->targets && worst > 0; ++t) {
      double v = g[t] / worst;
      for (int k = 0; k < 6; ++k) v *= v;
      sum += v;
    }
    r->sink += worst * pow(sum, 1.0 / 64) + fmax(0.0, 0.9 - lowest);
    return call;
  }
  /* The epigraph's variable comes last, after the free parts. */
  const double tv = x[n - 1];
  for (int t = 0; t < net->targets; ++t) r->sink += g[t] * g[t] - tv + (0.9 - e[t]);
  if (call->walks > 1) {
    /* The derivatives by forward differences, stepping back at the bound. */
    const double bound = log(20.0);
    double u1[kFitDirectMaxParts], g1[kFitDirectMaxTargets], e1[kFitDirectMaxTargets];
    memcpy(u1, x, sizeof(double) * (size_t)r->free_count);
    /* The first walk was the base point, so seven walks mean six steps, one per free part. */
    for (int d = 0; d + 1 < call->walks && d < r->free_count; ++d) {
      double h = x[d] + 1e-7 <= bound ? 1e-7 : -1e-7;
      u1[d] = x[d] + h;
      walk(r, u1, g1, e1);
      u1[d] = x[d];
      for (int t = 0; t < net->targets; ++t)
        r->sink += (g1[t] * g1[t] - g[t] * g[t]) / h + (e1[t] - e[t]) / h;
    }
  }
  return call;
}

/* Returns the recorded value, not the one just computed, so rounding differences in the walk
   cannot steer NLopt elsewhere. */
static double objective(unsigned n, const double* x, double* grad, void* data) {
  const struct fit_direct_call* call = take_call(data, x, n);
  if (call == NULL) return HUGE_VAL;
  if (grad != NULL && call->grad != NULL) memcpy(grad, call->grad, sizeof(double) * n);
  return call->value;
}

static void constraints(unsigned m, double* result, unsigned n, const double* x, double* grad,
                        void* data) {
  const struct fit_direct_call* call = take_call(data, x, n);
  if (call == NULL || call->result == NULL) return;
  memcpy(result, call->result, sizeof(double) * m);
  if (grad != NULL && call->grad != NULL) memcpy(grad, call->grad, sizeof(double) * m * n);
}

double fit_direct_run(const struct fit_direct_trace* trace, const struct fit_direct_network* net) {
  struct replay r = {net, trace->calls, trace->call_count, 0, 0, 0};
  for (int k = 0; k < net->parts; ++k) r.free_count += net->free_part[k] != 0;
  /* The walks the fit makes outside NLopt's calls (its spread of starts),
   * each kept as the best so far or not. */
  double zeros[kFitDirectMaxParts] = {0}, gs[kFitDirectMaxTargets], es[kFitDirectMaxTargets];
  for (long k = 0; k < trace->outside_walks; ++k) {
    /* Zeros mean a factor of exp(0) = 1, the network unscaled. */
    walk(&r, zeros, gs, es);
    for (int t = 0; t < net->targets; ++t) r.sink += gs[t] + es[t];
  }

  enum { kMaxOpts = 4096, kMaxVars = kFitDirectMaxParts + 1 };
  static nlopt_opt opts[kMaxOpts];
  int made = 0;
  for (size_t k = 0; k < trace->event_count; ++k) {
    const struct fit_direct_event* e = &trace->events[k];
    /* These two kinds have no existing optimizer to look up; the others index opts by order of
       creation. */
    nlopt_opt opt =
        e->kind == FIT_DIRECT_CREATE || e->kind == FIT_DIRECT_SRAND ? NULL : opts[e->opt];
    switch (e->kind) {
      case FIT_DIRECT_CREATE:
        if (made < kMaxOpts) opts[made++] = nlopt_create((nlopt_algorithm)e->alg, e->n);
        break;
      case FIT_DIRECT_DESTROY:
        nlopt_destroy(opt);
        break;
      case FIT_DIRECT_OPTIMIZE: {
        double x[kMaxVars], value = 0;
        /* NLopt overwrites x with its solution, so a copy keeps the recorded start intact for the
           next replay. */
        memcpy(x, e->values, sizeof(double) * e->n);
        nlopt_optimize(opt, x, &value);
        r.sink += value;
        break;
      }
      case FIT_DIRECT_LOWER:
        nlopt_set_lower_bounds(opt, e->values);
        break;
      case FIT_DIRECT_UPPER:
        nlopt_set_upper_bounds(opt, e->values);
        break;
      case FIT_DIRECT_OBJECTIVE:
        nlopt_set_min_objective(opt, objective, &r);
        break;
      case FIT_DIRECT_CONSTRAINT:
        nlopt_add_inequality_mconstraint(opt, e->m, constraints, &r, e->values);
        break;
      case FIT_DIRECT_FTOL_REL:
        nlopt_set_ftol_rel(opt, e->value);
        break;
      case FIT_DIRECT_XTOL_ABS1:
        nlopt_set_xtol_abs1(opt, e->value);
        break;
      case FIT_DIRECT_STOPVAL:
        nlopt_set_stopval(opt, e->value);
        break;
      case FIT_DIRECT_MAXEVAL:
        nlopt_set_maxeval(opt, (int)e->m);
        break;
      case FIT_DIRECT_INITIAL_STEP:
        nlopt_set_initial_step(opt, e->values);
        break;
      /* The seed travels in m, and is set at its recorded place so that random draws repeat. */
      case FIT_DIRECT_SRAND:
        nlopt_srand(e->m);
        break;
      default:
        break;
    }
  }
  if (r.next != r.call_count)
    fprintf(stderr, "fit_direct: NLopt made %zu calls of the %zu recorded: its path differed\n",
            r.next, r.call_count);
  return r.sink;
}
