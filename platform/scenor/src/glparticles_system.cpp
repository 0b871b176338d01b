/*
 * Simulates points that are born in a box, accelerated by constant forces and removed at the end
 * of their life. animate cuts the elapsed time into steps, and each step moves and ages the
 * particles, removes the old ones and then spawns new ones. Afterwards the positions are copied
 * into the vertex buffer, which the next draw uploads. The fraction of a birth left over by a step
 * is carried to the next, so the emission rate holds for short steps too.
 */
#include <scenor/glparticles_system.h>
#include <scenor/glvbo.h>

#include <QOpenGLFunctions_3_3_Core>
#include <QRandomGenerator>

class GLParticlesSystemPrivate {
public:
    struct Particle {
        QVector3D position;
        QVector3D velocity;
        double age;
    };
    void spawn(int count);
    void step(double seconds);

    BoundingBox emitter;
    double emissionRate = 50;
    double lifeTime = 3;
    double initialSpeed = 0.5;
    double particleSize = 3;
    int maxParticles = 2000;
    double pendingBirths = 0;
    // The sum of these is used directly as an acceleration, with no mass involved.
    QVector<QVector3D> forces;
    QVector<Particle> particles;
    // The seed is fixed, so the same sequence of calls gives the same particles in every run.
    QRandomGenerator random { 1234 };
};

GLParticlesSystem::GLParticlesSystem(const QVector3D& position, GLObjectBase* parent)
    : GLObjectBase(parent)
    , d(new GLParticlesSystemPrivate)
{
    setName(QStringLiteral("particles"));
    setPosition(position);
    buildTransform();
    setCastShadows(false);
    // This also keeps the particles out of the parent's bounding box, which skips children that
    // are not selectable.
    setSelectable(false);
    d->emitter.extents = QVector3D(1, 1, 1);
    // The origin is a corner of the box, not its middle: half of the extents, negated, centres the
    // unit box on the object.
    d->emitter.origin = QVector3D(-0.5f, -0.5f, -0.5f);
    vbo()->primitive = GLVBO::Points;
}

GLParticlesSystem::~GLParticlesSystem() = default;

BoundingBox GLParticlesSystem::emitterBox() const { return d->emitter; }

void GLParticlesSystem::setEmitterBox(const BoundingBox& box) { d->emitter = box; }

double GLParticlesSystem::emissionRate() const { return d->emissionRate; }

void GLParticlesSystem::setEmissionRate(double rate) { d->emissionRate = qMax(0.0, rate); }

double GLParticlesSystem::lifeTime() const { return d->lifeTime; }

// With a lifetime of 0 each particle is removed in the step after its birth, as its age is already
// enough.
void GLParticlesSystem::setLifeTime(double seconds) { d->lifeTime = qMax(0.0, seconds); }

double GLParticlesSystem::initialSpeed() const { return d->initialSpeed; }

void GLParticlesSystem::setInitialSpeed(double speed) { d->initialSpeed = speed; }

double GLParticlesSystem::particleSize() const { return d->particleSize; }

void GLParticlesSystem::setParticleSize(double size) { d->particleSize = size; }

int GLParticlesSystem::maxParticles() const { return d->maxParticles; }

QVector<QVector3D>& GLParticlesSystem::forces() { return d->forces; }

const QVector<QVector3D>& GLParticlesSystem::forces() const { return d->forces; }

void GLParticlesSystem::addForce(const QVector3D& force) { d->forces.append(force); }

int GLParticlesSystem::particleCount() const { return d->particles.size(); }

void GLParticlesSystem::setEmitterBox(
    const QVector3D& origin, const QVector3D& extents, const QVector3D& angles)
{
    d->emitter.origin = origin;
    d->emitter.extents = extents;
    d->emitter.angles = angles;
}

void GLParticlesSystem::setMaxParticles(int count)
{
    d->maxParticles = qBound(0, count, 1000000);
    // Spawning appends, so cutting the tail drops the youngest particles.
    if (d->particles.size() > d->maxParticles)
        d->particles.resize(d->maxParticles);
}

QVector<QVector3D> GLParticlesSystem::particlePositions() const
{
    QVector<QVector3D> positions;
    positions.reserve(d->particles.size());
    for (const GLParticlesSystemPrivate::Particle& p : d->particles)
        positions << p.position;
    return positions;
}

void GLParticlesSystem::animate(double seconds)
{
    // Long pauses are simulated in bounded steps, and births are capped per step.
    double left = qBound(0.0, seconds, 10.0);
    while (left > 0) {
        // The last step takes only what is left. In total at most 10 seconds are simulated,
        // however long the pause was.
        const double dt = qMin(left, maxStep);
        d->step(dt);
        left -= dt;
    }
    GLVBO& b = *vbo();
    b.vertices = particlePositions();
    b.rebuffer(false);
}

// Births come last, so they can use places freed in the same step, and a new particle stays at its
// birth point with age 0 until the next step.
void GLParticlesSystemPrivate::step(double seconds)
{
    QVector3D acceleration;
    for (const QVector3D& f : forces)
        acceleration += f;
    for (Particle& p : particles) {
        // The velocity is updated first, and the move below already uses the new value.
        p.velocity += acceleration * float(seconds);
        p.position += p.velocity * float(seconds);
        p.age += seconds;
    }
    particles.erase(std::remove_if(particles.begin(), particles.end(),
                        [this](const Particle& p) { return p.age >= lifeTime; }),
        particles.end());
    pendingBirths += emissionRate * seconds;
    // At 50 per second a step of 0.05 s adds 2.5: two are born and 0.5 is kept, so the next such
    // step reaches 3 and bears three. Whole births that exceed maxParticles are dropped, not saved
    // for later.
    const int births = int(pendingBirths);
    pendingBirths -= births;
    spawn(qMin(births, maxParticles - int(particles.size())));
}

void GLParticlesSystemPrivate::spawn(int count)
{
    // The angles are applied in the same order as in buildTransform, and the box turns about its
    // origin corner.
    QMatrix4x4 rotation;
    rotation.rotate(emitter.angles.z(), 0, 0, 1);
    rotation.rotate(emitter.angles.y(), 0, 1, 0);
    rotation.rotate(emitter.angles.x(), 1, 0, 0);
    for (int i = 0; i < count; ++i) {
        const QVector3D inside(float(random.generateDouble()) * emitter.extents.x(),
            float(random.generateDouble()) * emitter.extents.y(),
            float(random.generateDouble()) * emitter.extents.z());
        QVector3D direction(float(random.generateDouble() * 2 - 1),
            float(random.generateDouble() * 2 - 1), float(random.generateDouble() * 2 - 1));
        // A zero vector has no direction to normalise, and the particle would be born without any
        // speed.
        if (direction.isNull())
            direction = QVector3D(0, 0, 1);
        particles.append(Particle { emitter.origin + rotation.map(inside),
            direction.normalized() * float(initialSpeed), 0.0 });
    }
}

void GLParticlesSystem::draw(QOpenGLFunctions_3_3_Core* gl)
{
    gl->glPointSize(float(qBound(1.0, d->particleSize, 64.0)));
    GLObjectBase::draw(gl);
    // The point size is context state, so it is set back for whatever is drawn next.
    gl->glPointSize(1);
}
