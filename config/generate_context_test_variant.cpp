/*
 * Defines the same function with another asset table, so a program links only one.
 */
#include "config/generate_context.h"
#include "quorvel_frontend_test_variant_assets.h"

namespace quorvel::config {

shell::AppContext generate_context() {
  return build_context(quorvel::frontend_test_variant::asset_table());
}

}  // namespace quorvel::config
