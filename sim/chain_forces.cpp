// Forces along a chain: gravity, and for each of a node's two links a quadratic spring,
// a transverse damping, a bending pair and an axial damping. Every product is evaluated
// left to right as the laws are written: a reordered product changes the trajectories.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "config/constants.h"
#include "sim/arc_cosine.h"
#include "sim/world.h"

namespace pelvanto {

namespace {

double dot(const Vector3& u, const Vector3& v) { return u.x * v.x + u.y * v.y + u.z * v.z; }

// The arguments and angles of the last four joints bent on this thread. Each joint is bent from
// both its ends, three calls apart, with the same argument to the last bit: a chain's nodes are
// stepped in order on one thread, and the two ends' link directions are each other's exact
// negations. So the second end takes the angle the first computed, and the step makes half
// the arc cosines. Empty entries hold a NaN, whose angle is NaN.
struct RecentJoints {
    std::uint64_t argument[4] = {0x7ff8000000000000u, 0x7ff8000000000000u, 0x7ff8000000000000u,
                                 0x7ff8000000000000u};
    double angle[4] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN(),
                       std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
    unsigned next = 0;
};
thread_local RecentJoints recentJoints;

double jointAngle(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    RecentJoints& recent = recentJoints;
    for (int k = 0; k < 4; ++k)
        if (recent.argument[k] == bits) return recent.angle[k];
    const double theta = arcCosine(x);
    recent.argument[recent.next] = bits;
    recent.angle[recent.next] = theta;
    recent.next = (recent.next + 1) & 3;
    return theta;
}

}  // namespace

void applyPlainDamping(Body& P) {
    const double k = -constants._kV;
    P.force.x += k * P.vel.x;
    P.force.y += k * P.vel.y;
    P.force.z += k * P.vel.z;
}

bool computeLinkGeometry(Node& P, int i) {
    const Node* n1 = P.link[i];
    if (!n1) return false;
    P.dir = {P.pos.x - n1->pos.x, P.pos.y - n1->pos.y, P.pos.z - n1->pos.z};
    const double L = std::sqrt(P.dir.x * P.dir.x + P.dir.y * P.dir.y + P.dir.z * P.dir.z);
    P.len = L;
    if (L == 0) return false;
    // A NaN length compares unequal to 0 and is divided through like any other.
    P.dir.x /= L;
    P.dir.y /= L;
    P.dir.z /= L;
    return true;
}

void applyLinkSpring(Node& P) {
    const double t = constants._R0 - P.len;
    const double m = constants._kG * t * std::fabs(t);
    P.force.x += m * P.dir.x;
    P.force.y += m * P.dir.y;
    P.force.z += m * P.dir.z;
}

void applyTransverseDamping(Node& P) {
    const Vector3& a = P.dir;
    const double h = constants._kV2 * dot(P.vel, a);
    const double k = -constants._kV;
    P.force.x += k * (P.vel.x - h * a.x);
    P.force.y += k * (P.vel.y - h * a.y);
    P.force.z += k * (P.vel.z - h * a.z);
}

void applyBendingForce(Node& P, int i) {
    Node& n1 = *P.link[i];
    const Node* n2 = n1.link[i];
    if (!n2) return;
    Vector3 b = {n1.pos.x - n2->pos.x, n1.pos.y - n2->pos.y, n1.pos.z - n2->pos.z};
    const double L2 = std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z);
    if (L2 == 0) return;
    b.x /= L2;
    b.y /= L2;
    b.z /= L2;
    const Vector3& a = P.dir;
    // The factor keeps acos inside its domain for parallel links; arcCosine gives the same
    // bits on every machine.
    const double theta = jointAngle(0.9999999 * dot(a, b));
    const double c = a.x * b.y - a.y * b.x;
    const double m = constants._kA * c * theta;
    const double fx = -a.y * m;
    const double fy = a.x * m;
    P.force.x += fx;
    P.force.y += fy;
    n1.force.x -= fx;
    n1.force.y -= fy;
}

void applyAxialDamping(Node& P, int i) {
    const Node& n1 = *P.link[i];
    if (n1.dragged) return;
    const Vector3& a = P.dir;
    const Vector3 dv = {P.vel.x - n1.vel.x, P.vel.y - n1.vel.y, P.vel.z - n1.vel.z};
    const double m = -constants._kVG * dot(dv, a);
    P.force.x += m * a.x;
    P.force.y += m * a.y;
    P.force.z += m * a.z;
}

void applyChainForces(Node& P) {
    P.force.y += -(constants._g * P.mass);

    if (computeLinkGeometry(P, 0)) {
        applyLinkSpring(P);
        applyTransverseDamping(P);
        applyBendingForce(P, 0);
        applyAxialDamping(P, 0);
    } else {
        applyPlainDamping(P);
    }

    // Link 1 bends before its transverse damping; link 0 the other way round.
    if (computeLinkGeometry(P, 1)) {
        applyLinkSpring(P);
        applyBendingForce(P, 1);
        applyTransverseDamping(P);
        applyAxialDamping(P, 1);
    } else {
        applyPlainDamping(P);
    }
}

}  // namespace pelvanto
