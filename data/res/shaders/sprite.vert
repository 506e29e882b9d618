// Sprite batches: positions in pixels through the batch's projection, the
// texture coordinate and tint passed on per vertex. No "#version" line: the
// engine puts its "#define" block first, and GLSL 1.10 is the default.
attribute vec3 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

uniform mat4 u_projectionMatrix;

varying vec2 v_texCoord;
varying vec4 v_color;

void main()
{
    gl_Position = u_projectionMatrix * vec4(a_position, 1.0);
    v_texCoord = a_texCoord;
    v_color = a_color;
}
