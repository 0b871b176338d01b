#pragma once

#include <scenor/bounding_box.h>
#include <scenor/globject_base.h>
#include <scenor/scenor_export.h>

#include <QRandomGenerator>
#include <QVector>

// Point particles born at random places inside an emitter box, pushed by a list of constant
// accelerations (forces per unit mass, in scene units per second squared). Simulated and drawn
// while it is part of a scene.
class SCENOR_EXPORT GLParticlesSystem : public GLObjectBase {
    Q_OBJECT
    Q_PROPERTY(double emissionRate READ emissionRate WRITE setEmissionRate)
    Q_PROPERTY(double lifeTime READ lifeTime WRITE setLifeTime)
    Q_PROPERTY(double initialSpeed READ initialSpeed WRITE setInitialSpeed)
    Q_PROPERTY(double particleSize READ particleSize WRITE setParticleSize)
    Q_PROPERTY(int maxParticles READ maxParticles WRITE setMaxParticles)

public:
    explicit GLParticlesSystem(const QVector3D& position, GLObjectBase* parent = nullptr);

    // Where particles are born, in the system's own space.
    BoundingBox emitterBox() const { return m_emitter; }
    void setEmitterBox(const BoundingBox& box) { m_emitter = box; }
    void setEmitterBox(
        const QVector3D& origin, const QVector3D& extents, const QVector3D& angles = QVector3D());

    // Particles born per second.
    double emissionRate() const { return m_emissionRate; }
    void setEmissionRate(double rate) { m_emissionRate = qMax(0.0, rate); }
    // Seconds a particle lives.
    double lifeTime() const { return m_lifeTime; }
    void setLifeTime(double seconds) { m_lifeTime = qMax(0.0, seconds); }
    // Speed at birth, in a random direction.
    double initialSpeed() const { return m_initialSpeed; }
    void setInitialSpeed(double speed) { m_initialSpeed = speed; }
    double particleSize() const { return m_particleSize; }
    void setParticleSize(double size) { m_particleSize = size; }
    int maxParticles() const { return m_maxParticles; }
    void setMaxParticles(int count);

    // The accelerations applied to every particle, summed.
    QVector<QVector3D>& forces() { return m_forces; }
    const QVector<QVector3D>& forces() const { return m_forces; }
    void addForce(const QVector3D& force) { m_forces.append(force); }

    int particleCount() const { return m_particles.size(); }
    QVector<QVector3D> particlePositions() const;

    void animate(double seconds) override;
    void draw(QOpenGLFunctions_3_3_Core* gl) override;

    // Longest step simulated at once, so that a stalled frame cannot make particles jump.
    static constexpr double maxStep = 0.1;

private:
    struct Particle {
        QVector3D position;
        QVector3D velocity;
        double age;
    };
    void spawn(int count);
    void step(double seconds);

    BoundingBox m_emitter;
    double m_emissionRate = 50;
    double m_lifeTime = 3;
    double m_initialSpeed = 0.5;
    double m_particleSize = 3;
    int m_maxParticles = 2000;
    double m_pendingBirths = 0;
    QVector<QVector3D> m_forces;
    QVector<Particle> m_particles;
    QRandomGenerator m_random { 1234 };
};
