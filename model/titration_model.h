// The model routine in the regression library's calling form for FCN.
#pragma once

#include <cstdint>
#include <memory>

#include "model/model_state.h"

namespace quorim::model {

class DatumPool;

// The model bound to its working block and the curve numbers of the data
// before a fit; the regression library's arguments carry no user pointer,
// so the layer that calls the library holds this object.
class TitrationModel {
 public:
  // threads: how many threads may share the data of a call.  A call uses as
  // many of them as its work pays for, none beside the caller for a small
  // one; they are started by the first call with work enough for them, so a
  // model made before a fork and called only in the child has its threads
  // in the child alone.
  TitrationModel(ModelState& state, const CurveOf& curve_of, int threads = 1);
  ~TitrationModel();
  TitrationModel(const TitrationModel&) = delete;
  TitrationModel& operator=(const TitrationModel&) = delete;

  // ODRPACK's FCN: arrays by columns, indices from 1 in the library's sense
  // (element (i, j) of XPLUSD at xplusd[(i-1) + (j-1)*ldn]).  A call for
  // derivatives alone at exactly the parameters, volumes and curves of this
  // object's latest call for values takes the values from that call instead
  // of evaluating them again.
  void evaluate(std::int32_t n, std::int32_t m, std::int32_t np, std::int32_t nq, std::int32_t ldn,
                std::int32_t ldm, std::int32_t ldnp, const double* beta, const double* xplusd,
                const std::int32_t* ifixb, const std::int32_t* ifixx, std::int32_t ldifx,
                std::int32_t ideval, double* f, double* fjacb, double* fjacd, std::int32_t& istop);

  ModelState& state() { return state_; }

  // Calls since construction whose values came from the latest value call.
  long reused_value_calls() const { return reused_value_calls_; }

  // Data of value calls since construction that took their root from the
  // latest value call, their inputs of the balance being the same.
  long reused_roots() const { return reused_roots_; }

  // Threads that served the latest call, the calling one included.
  int latest_call_threads() const { return latest_call_threads_; }

 private:
  struct LatestValues;
  struct SameInputs;

  // Runs block over the data [0, n), which cost about the given number of
  // root searches, on as many threads as that work pays for.
  template <class Block>
  void for_data(std::int32_t n, std::int64_t searches, const Block& block);
  bool latest_values_match(std::int32_t n, const double* beta, const double* xplusd) const;
  SameInputs same_as_latest(const double* beta) const;

  ModelState& state_;
  const CurveOf& curve_of_;
  int threads_;
  std::unique_ptr<DatumPool> pool_;
  std::unique_ptr<LatestValues> latest_;
  long reused_value_calls_ = 0;
  long reused_roots_ = 0;
  int latest_call_threads_ = 1;
};

}  // namespace quorim::model
