#pragma once

#include <scenor/bounding_box.h>
#include <scenor/globject_base.h>
#include <scenor/scenor_export.h>

#include <QVector>

#include <memory>

class GLParticlesSystemPrivate;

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
    ~GLParticlesSystem() override;

    // Where particles are born, in the system's own space.
    BoundingBox emitterBox() const;
    void setEmitterBox(const BoundingBox& box);
    void setEmitterBox(
        const QVector3D& origin, const QVector3D& extents, const QVector3D& angles = QVector3D());

    // Particles born per second.
    double emissionRate() const;
    void setEmissionRate(double rate);
    // Seconds a particle lives.
    double lifeTime() const;
    void setLifeTime(double seconds);
    // Speed at birth, in a random direction.
    double initialSpeed() const;
    void setInitialSpeed(double speed);
    double particleSize() const;
    void setParticleSize(double size);
    int maxParticles() const;
    void setMaxParticles(int count);

    // The accelerations applied to every particle, summed.
    QVector<QVector3D>& forces();
    const QVector<QVector3D>& forces() const;
    void addForce(const QVector3D& force);

    int particleCount() const;
    QVector<QVector3D> particlePositions() const;

    void animate(double seconds) override;
    void draw(QOpenGLFunctions_3_3_Core* gl) override;

    // Longest step simulated at once, so that a stalled frame cannot make particles jump.
    static constexpr double maxStep = 0.1;

private:
    std::unique_ptr<GLParticlesSystemPrivate> d;
};
