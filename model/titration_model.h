// The model routine in the regression library's calling form for FCN.
#pragma once

#include <cstdint>

#include "model/model_state.h"

namespace quorim::model {

// The model bound to its working block and the curve numbers of the data
// before a fit; the regression library's arguments carry no user pointer,
// so the layer that calls the library holds this object.
class TitrationModel {
 public:
  TitrationModel(ModelState& state, const CurveOf& curve_of) : state_(state), curve_of_(curve_of) {}

  // ODRPACK's FCN: arrays by columns, indices from 1 in the library's sense
  // (element (i, j) of XPLUSD at xplusd[(i-1) + (j-1)*ldn]).
  void evaluate(std::int32_t n, std::int32_t m, std::int32_t np, std::int32_t nq, std::int32_t ldn,
                std::int32_t ldm, std::int32_t ldnp, const double* beta, const double* xplusd,
                const std::int32_t* ifixb, const std::int32_t* ifixx, std::int32_t ldifx,
                std::int32_t ideval, double* f, double* fjacb, double* fjacd, std::int32_t& istop);

  ModelState& state() { return state_; }

 private:
  ModelState& state_;
  const CurveOf& curve_of_;
};

}  // namespace quorim::model
