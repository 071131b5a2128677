// Merging a scenery object's mesh parts at its first shown frame.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/Engine.h"
#include "engine/Render.h"
#include "engine/SceneObject.h"
#include "scenery/CombineMeshes.h"

namespace {

using engine::SceneObject;
using engine::Vector3;

// Builds objects out of one-triangle parts, runs a frame and checks what the merge leaves behind:
// the joined vertices and indices, the material, and which objects are still active. The fixture
// keeps pointers to its parts so that a test can swap a material or hide a part before the first
// Step, which is when the merge is decided. The fixture's Merged() reads the holder's MeshFilter,
// while the component's Merged() says whether the merge took place. Positions are compared per
// axis within 1e-5, because they have been through rotations that do not come out exact.
void ExpectNear(Vector3 a, Vector3 b, const char* what = "") {
    EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}

// Returns a new mesh on each call, so no two parts share one. Vertex 1 lies on x and vertex 2 on
// y, which lets a test tell from a single vertex what offset and scale were applied.
std::shared_ptr<engine::Mesh> Triangle() {
    auto m = std::make_shared<engine::Mesh>();
    m->positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    m->normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    m->indices = {0, 1, 2};
    return m;
}

// A block at z 30, turned a quarter round y, with three parts: "Rock" at
// (1, 0, 0), "Tree" at (0, 2, 0) with a child "Leaves" at (0, 1, 0) scaled 2,
// each a triangle drawn with the block's one material unless a test changes it.
class SceneryCombineMeshes : public ::testing::Test {
protected:
    engine::Engine eng;
    SceneObject* block = nullptr;
    SceneObject* rock = nullptr;
    SceneObject* tree = nullptr;
    SceneObject* leaves = nullptr;
    // All parts hold this same pointer, which is what lets them merge.
    std::shared_ptr<engine::Material> material = std::make_shared<engine::Material>();
    brimlet::CombineMeshes* combine = nullptr;

    SceneObject* Part(const char* name, SceneObject* parent, Vector3 at) {
        SceneObject* o = eng.GetScene().CreateObject(name, parent);
        o->GetTransform().SetLocalPosition(at);
        o->AddComponent<engine::MeshFilter>()->sharedMesh = Triangle();
        o->AddComponent<engine::MeshRenderer>()->sharedMaterial = material;
        return o;
    }
    void SetUp() override {
        block = eng.GetScene().CreateObject("Block");
        block->GetTransform().SetLocalPosition({0, 0, 30});
        // With the block both moved and turned, a merge that wrote world positions instead of
        // block-relative ones would miss the expected vertices.
        block->GetTransform().SetLocalEulerAngles({0, 90, 0});
        rock = Part("Rock", block, {1, 0, 0});
        tree = Part("Tree", block, {0, 2, 0});
        leaves = Part("Leaves", tree, {0, 1, 0});
        leaves->GetTransform().SetLocalScale({2, 2, 2});
        combine = block->AddComponent<brimlet::CombineMeshes>();
    }
    // Null covers both a holder without a MeshFilter and a filter without a mesh.
    const engine::Mesh* Merged() const {
        const auto* f = block->GetComponent<engine::MeshFilter>();
        return f ? f->sharedMesh.get() : nullptr;
    }
};

TEST_F(SceneryCombineMeshes, PartsSharingOneMaterialBecomeOneMeshOnTheHolder) {
    EXPECT_EQ(Merged(), nullptr) << "nothing happens before the first frame";
    eng.Step(1.0f / 60.0f);
    ASSERT_TRUE(combine->Merged());
    const engine::Mesh* m = Merged();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->VertexCount(), 9u);
    // Each part's indices are shifted by the vertices placed before it: 0 for the rock, 3 for the
    // tree, 6 for the leaves.
    EXPECT_EQ(m->indices, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    // Placed relative to the block, whatever the block's own placement.
    ExpectNear(m->positions[1], {2, 0, 0});
    // Vertex 5 is the tree's third: (0, 1, 0) plus the tree's offset (0, 2, 0).
    ExpectNear(m->positions[5], {0, 3, 0});
    // Vertex 7 is the leaves' second: (1, 0, 0) scaled to (2, 0, 0), then raised by 1 for the
    // leaves and 2 for the tree.
    ExpectNear(m->positions[7], {2, 3, 0}, "the leaves' scale and both parents' offsets");
    EXPECT_EQ(block->GetComponent<engine::MeshRenderer>()->sharedMaterial, material);
    // The parts are hidden, the block shown.
    EXPECT_FALSE(rock->ActiveSelf());
    EXPECT_FALSE(tree->ActiveSelf());
    // The leaves may keep their own active flag, since a hidden tree already hides them.
    EXPECT_FALSE(leaves->ActiveInHierarchy());
    EXPECT_TRUE(block->ActiveInHierarchy());

    // Once only: moving the block later moves the merge with it.
    eng.Step(1.0f / 60.0f);
    EXPECT_EQ(Merged(), m);
}

TEST_F(SceneryCombineMeshes, PartsWithTwoMaterialsStayAsTheyAre) {
    // The copy has the same content but is another object, and that is enough to stop the merge:
    // materials are told apart by identity.
    leaves->GetComponent<engine::MeshRenderer>()->sharedMaterial = std::make_shared<engine::Material>(*material);
    eng.Step(1.0f / 60.0f);
    EXPECT_FALSE(combine->Merged());
    EXPECT_EQ(Merged(), nullptr);
    EXPECT_EQ(block->GetComponent<engine::MeshRenderer>(), nullptr);
    EXPECT_TRUE(rock->ActiveInHierarchy());
    EXPECT_TRUE(tree->ActiveInHierarchy());
    EXPECT_TRUE(leaves->ActiveInHierarchy());
}

TEST_F(SceneryCombineMeshes, HiddenPartsAreLeftOutOfTheMergeAndOfTheMaterialCheck) {
    // A second material would stop the merge as in the test above, so success here shows that the
    // hidden leaves were not looked at.
    leaves->GetComponent<engine::MeshRenderer>()->sharedMaterial = std::make_shared<engine::Material>();
    leaves->SetActive(false);
    eng.Step(1.0f / 60.0f);
    ASSERT_TRUE(combine->Merged());
    EXPECT_EQ(Merged()->VertexCount(), 6u);
}

TEST_F(SceneryCombineMeshes, AHolderThatIsAPartItselfTakesTheMergeInItsOwnHolder) {
    auto* own = block->AddComponent<engine::MeshFilter>();
    own->sharedMesh = Triangle();
    block->AddComponent<engine::MeshRenderer>()->sharedMaterial = material;
    eng.Step(1.0f / 60.0f);
    ASSERT_TRUE(combine->Merged());
    std::vector<engine::MeshFilter*> holders;
    block->GetComponentsInChildren(holders);
    ASSERT_EQ(holders.size(), 1u) << "no second holder, the parts hidden";
    EXPECT_EQ(holders[0], own);
    // Four triangles of three vertices: the block's own and those of the three parts.
    EXPECT_EQ(own->sharedMesh->VertexCount(), 12u);
    ExpectNear(own->sharedMesh->positions[1], {1, 0, 0}, "the holder's own part first, as it stands");
    EXPECT_TRUE(block->ActiveInHierarchy());
}

TEST(SceneryCombineMeshesEmpty, AnObjectWithNothingDrawnBelowItIsLeftAlone) {
    engine::Engine eng;
    SceneObject* empty = eng.GetScene().CreateObject("Empty");
    eng.GetScene().CreateObject("Child", empty);
    auto* combine = empty->AddComponent<brimlet::CombineMeshes>();
    eng.Step(1.0f / 60.0f);
    EXPECT_FALSE(combine->Merged());
    EXPECT_EQ(empty->GetComponent<engine::MeshFilter>(), nullptr);
    EXPECT_EQ(empty->GetComponent<engine::MeshRenderer>(), nullptr);
}

TEST(SceneryCombineMeshesCopies, ACopyMergesAtTheFirstFrameItIsShown) {
    engine::Engine eng;
    SceneObject* tmpl = eng.GetScene().CreateTemplate("Block");
    auto material = std::make_shared<engine::Material>();
    for (float x : {0.0f, 4.0f}) {
        SceneObject* part = eng.GetScene().CreateObject("Part", tmpl);
        part->GetTransform().SetLocalPosition({x, 0, 0});
        part->AddComponent<engine::MeshFilter>()->sharedMesh = Triangle();
        part->AddComponent<engine::MeshRenderer>()->sharedMaterial = material;
    }
    tmpl->AddComponent<brimlet::CombineMeshes>();
    SceneObject* copy = eng.GetScene().Instantiate(*tmpl, nullptr, false);
    // Must come before the first Step, or the copy would merge in that frame.
    copy->SetActive(false);
    eng.Step(1.0f / 60.0f);
    EXPECT_FALSE(copy->GetComponent<brimlet::CombineMeshes>()->Merged()) << "hidden: waits";
    copy->SetActive(true);
    eng.Step(1.0f / 60.0f);
    ASSERT_TRUE(copy->GetComponent<brimlet::CombineMeshes>()->Merged());
    // Vertex 4 is the second part's (1, 0, 0) moved by its x of 4. Nothing is rotated or scaled,
    // so the exact comparison holds.
    EXPECT_EQ(copy->GetComponent<engine::MeshFilter>()->sharedMesh->positions[4], (Vector3{5, 0, 0}));
    EXPECT_EQ(tmpl->GetComponent<engine::MeshFilter>(), nullptr) << "the template is untouched";
}

}  // namespace
