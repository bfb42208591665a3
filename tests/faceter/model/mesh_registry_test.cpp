/*
 * Checks the mesh registry as a doubly linked list whose head is the global g_mesh_registry. Each
 * test attaches faces to handles, then compares what a walk from the head finds with the faces
 * expected. The head outlives a test, so both tests end with it null; an entry left behind would
 * turn up in the next walk.
 */
#include "faceter/model/mesh_registry.h"

#include <gtest/gtest.h>

#include <set>

#include "faceter/model/mesh_handle.h"

namespace {

// The registry only stores face pointers: distinct addresses stand in for faces.
Face *face_at(char *slot) { return reinterpret_cast<Face *>(slot); }

std::set<Face *> listed_faces() {
  std::set<Face *> faces;
  const MeshRegistryEntry *previous = nullptr;
  // The bound ends the walk if a bad link closes the list into a cycle.
  int bound = 1000;
  for (MeshRegistryEntry *entry = g_mesh_registry; entry != nullptr && bound-- > 0; entry = entry->next) {
    EXPECT_EQ(entry->previous, previous) << "back links follow the forward ones";
    EXPECT_EQ(entry->handle->registry_link, entry);
    faces.insert(entry->face);
    previous = entry;
  }
  return faces;
}

TEST(MeshRegistry, ListsExactlyTheFacesWhoseHandlesAreAlive) {
  char slots[4] = {};
  MeshHandle handles[4];
  for (int i = 0; i < 4; ++i) mesh_registry_attach(face_at(&slots[i]), &handles[i]);
  EXPECT_EQ(g_mesh_registry->face, face_at(&slots[3])) << "new entries go to the front";
  EXPECT_EQ(listed_faces(), (std::set<Face *>{face_at(&slots[0]), face_at(&slots[1]), face_at(&slots[2]),
                                               face_at(&slots[3])}));

  // Releasing from the middle, the head and the end keeps the links whole.
  struct Case {
    int released;
    std::set<int> left;
  };
  // The cases run in turn on one list, which starts as 3, 2, 1, 0 from the head: releasing 1 joins
  // 2 to 0, and releasing 3 makes 2 the head.
  const Case cases[] = {{1, {0, 2, 3}}, {3, {0, 2}}, {0, {2}}, {2, {}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.released);
    EXPECT_EQ(MeshHandle::release(&handles[c.released]), nullptr);
    EXPECT_EQ(handles[c.released].registry_link, nullptr);
    std::set<Face *> expected;
    for (int i : c.left) expected.insert(face_at(&slots[i]));
    EXPECT_EQ(listed_faces(), expected);
  }
  EXPECT_EQ(g_mesh_registry, nullptr);
}

TEST(MeshRegistry, AttachingAgainReplacesTheEntryAndNullsAddNothing) {
  char slots[2] = {};
  MeshHandle handle;
  mesh_registry_attach(face_at(&slots[0]), &handle);
  mesh_registry_attach(face_at(&slots[1]), &handle);
  EXPECT_EQ(listed_faces(), std::set<Face *>{face_at(&slots[1])});
  mesh_registry_attach(nullptr, &handle);
  mesh_registry_attach(face_at(&slots[0]), nullptr);
  EXPECT_EQ(listed_faces(), std::set<Face *>{face_at(&slots[1])});
  mesh_registry_detach(&handle);
  mesh_registry_detach(&handle);
  EXPECT_EQ(g_mesh_registry, nullptr);

  // A caller's own entry record.
  MeshRegistryEntry entry{};
  // The record lives on the stack, so it must be unlinked before the test returns, or the head
  // would dangle.
  mesh_registry_add(&entry, face_at(&slots[0]), &handle);
  EXPECT_EQ(g_mesh_registry, &entry);
  mesh_registry_remove(&entry);
  EXPECT_EQ(g_mesh_registry, nullptr);
}

}  // namespace
