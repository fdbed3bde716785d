#ifndef DUMP_COURIER_SCOPED_VELQUIN_H_
#define DUMP_COURIER_SCOPED_VELQUIN_H_

#include "base/scoped_generic.h"
#include "third_party_stand_ins/velquin/velquin.h"

namespace dump_courier {

// Owners of velquin's objects: each is released only through the library's
// own Destroy call, which takes the address of a pointer to it.
template <typename T, void (*Destroy)(T**)>
struct VelquinObjectTraits {
  static T* InvalidValue() { return nullptr; }
  static bool IsValid(T* object) { return object != nullptr; }
  static void Free(T* object) { Destroy(&object); }
};

using ScopedVelquinWrapper = base::ScopedGeneric<
    velquin::VelquinWrapperBase*,
    VelquinObjectTraits<velquin::VelquinWrapperBase, &DestroyVelquinWrapper>>;
using ScopedVelquinGlobalEnvBuilder = base::ScopedGeneric<
    velquin::VelquinGlobalEnvBuilderBase*,
    VelquinObjectTraits<velquin::VelquinGlobalEnvBuilderBase,
                        &DestroyVelquinGlobalEnvBuilder>>;
using ScopedVelquinEnvBuilder =
    base::ScopedGeneric<velquin::VelquinEnvBuilderBase*,
                        VelquinObjectTraits<velquin::VelquinEnvBuilderBase,
                                            &DestroyVelquinEnvBuilder>>;

}  // namespace dump_courier

#endif  // DUMP_COURIER_SCOPED_VELQUIN_H_
