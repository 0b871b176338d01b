/*
 * Simulates points born in a box, pushed by constant forces and removed at the end of their life.
 * animate splits the elapsed time into steps; a step moves the living particles, drops the expired
 * ones and then adds new ones. The resulting positions replace the vertices of the buffer, which
 * uploads them at the next draw.
 */
#include <scenor/glparticles_system.h>
#include <scenor/glvbo.h>

#include <QOpenGLFunctions_3_3_Core>

GLParticlesSystem::GLParticlesSystem(const QVector3D& position, GLObjectBase* parent)
    : GLObjectBase(parent)
{
    setName(QStringLiteral("particles"));
    setPosition(position);
    buildTransform();
    setCastShadows(false);
    // Also keeps the cloud out of its parent's bounding box.
    setSelectable(false);
    m_emitter.extents = QVector3D(1, 1, 1);
    // With extents of 1 this centres the box on the object's position.
    m_emitter.origin = QVector3D(-0.5f, -0.5f, -0.5f);
    vbo()->primitive = GLVBO::Points;
}

void GLParticlesSystem::setEmitterBox(
    const QVector3D& origin, const QVector3D& extents, const QVector3D& angles)
{
    m_emitter.origin = origin;
    m_emitter.extents = extents;
    m_emitter.angles = angles;
}

void GLParticlesSystem::setMaxParticles(int count)
{
    m_maxParticles = qBound(0, count, 1000000);
    // New particles are appended, so the cut removes the youngest.
    if (m_particles.size() > m_maxParticles)
        m_particles.resize(m_maxParticles);
}

QVector<QVector3D> GLParticlesSystem::particlePositions() const
{
    QVector<QVector3D> positions;
    positions.reserve(m_particles.size());
    for (const Particle& p : m_particles)
        positions << p.position;
    return positions;
}

void GLParticlesSystem::animate(double seconds)
{
    // Long pauses are simulated in bounded steps, and births are capped per step.
    double left = qBound(0.0, seconds, 10.0);
    // Time beyond 10 seconds is dropped: a pause of 25 seconds advances the cloud by 10. The last
    // step takes whatever remains.
    while (left > 0) {
        const double dt = qMin(left, maxStep);
        step(dt);
        left -= dt;
    }
    GLVBO& b = *vbo();
    b.vertices = particlePositions();
    b.rebuffer(false);
}

void GLParticlesSystem::step(double seconds)
{
    QVector3D acceleration;
    for (const QVector3D& f : m_forces)
        acceleration += f;
    for (Particle& p : m_particles) {
        // The new velocity is used for the move in the same step.
        p.velocity += acceleration * float(seconds);
        p.position += p.velocity * float(seconds);
        p.age += seconds;
    }
    m_particles.erase(std::remove_if(m_particles.begin(), m_particles.end(),
                          [this](const Particle& p) { return p.age >= m_lifeTime; }),
        m_particles.end());
    m_pendingBirths += m_emissionRate * seconds;
    // The fraction is carried over: 1.5 births a step give 1, then 2, then 1 again. Births for
    // which there is no room are lost, not postponed.
    const int births = int(m_pendingBirths);
    m_pendingBirths -= births;
    spawn(qMin(births, m_maxParticles - int(m_particles.size())));
}

void GLParticlesSystem::spawn(int count)
{
    // The rotation is applied to the offset inside the box, so the box turns about its origin
    // corner, not its centre.
    QMatrix4x4 rotation;
    rotation.rotate(m_emitter.angles.z(), 0, 0, 1);
    rotation.rotate(m_emitter.angles.y(), 0, 1, 0);
    rotation.rotate(m_emitter.angles.x(), 1, 0, 0);
    for (int i = 0; i < count; ++i) {
        const QVector3D inside(float(m_random.generateDouble()) * m_emitter.extents.x(),
            float(m_random.generateDouble()) * m_emitter.extents.y(),
            float(m_random.generateDouble()) * m_emitter.extents.z());
        QVector3D direction(float(m_random.generateDouble() * 2 - 1),
            float(m_random.generateDouble() * 2 - 1), float(m_random.generateDouble() * 2 - 1));
        // A zero vector has no direction to normalise and would leave the particle without its
        // initial speed.
        if (direction.isNull())
            direction = QVector3D(0, 0, 1);
        m_particles.append(Particle { m_emitter.origin + rotation.map(inside),
            direction.normalized() * float(m_initialSpeed), 0.0 });
    }
}

void GLParticlesSystem::draw(QOpenGLFunctions_3_3_Core* gl)
{
    gl->glPointSize(float(qBound(1.0, m_particleSize, 64.0)));
    GLObjectBase::draw(gl);
    // Point size is context state and would carry over to later draws.
    gl->glPointSize(1);
}
