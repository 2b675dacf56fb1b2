// On Windows the storage policy in the registry is the rule, and the settings keep it.
#include "sys/removable_read_only_rule.h"

namespace nox::sys {

ReadOnlyRule RemovableReadOnlyRule() { return ReadOnlyRule::kRegistryPolicy; }

Status SetRemovableReadOnlyRule(bool /*on*/) { return kOk; }

Status CanSetRemovableReadOnlyRule() { return kOk; }

}  // namespace nox::sys
