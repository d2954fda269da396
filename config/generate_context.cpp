/*
 * Hands the embedded front end's asset table to build_context.
 */
#include "config/generate_context.h"

#include "quorvel_frontend_assets.h"

namespace quorvel::config {

shell::AppContext generate_context() {
  return build_context(quorvel::frontend::asset_table());
}

}  // namespace quorvel::config
