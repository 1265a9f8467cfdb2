// What every browser test shares: the page's address, a fresh page loaded
// with its script errors collected, calls into the core, polling waits, and
// the list the test files add their tests to (pruebas.mjs runs them).
export const URL_PAGINA = process.env.URL_PAGINA;
export const kLima = 0x00ff00, kRojo = 0xff0000, kAmarillo = 0xffff00, kLuz3D = 0xe3e3e3;

export const pruebas = [];
export const prueba = (nombre, f) => pruebas.push({ nombre, f });

// A fresh page, loaded; errors of its scripts fail the test.
export async function Abrir(contexto) {
  const pagina = await contexto.newPage();
  const errores = [];
  pagina.on('pageerror', (e) => errores.push(String(e)));
  pagina.on('console', (m) => { if (m.type() === 'error') errores.push(m.text()); });
  await pagina.goto(URL_PAGINA);
  await pagina.waitForSelector('body[data-listo="si"]', { timeout: 30000 });
  return { pagina, errores };
}
export const Llamar = (pagina, funcion, ...args) =>
  pagina.evaluate(([f, a]) => window.maqueta.M['_' + f](...a), [funcion, args]);
export const Posicion = (pagina, actuador) => Llamar(pagina, 'maqueta_posicion', actuador);
export const ColorDe = (pagina, id) => pagina.$eval('#' + id, (el) => {
  const [r, g, b] = getComputedStyle(el).backgroundColor.match(/\d+/g).map(Number);
  return (r << 16) | (g << 8) | b;
});
// Waits for a condition of the page, polling; the machine is loaded, so
// the bound is generous and only a fault reaches it.
export async function Esperar(pagina, condicion, descripcion, ms = 20000) {
  const limite = Date.now() + ms;
  for (;;) {
    if (await condicion()) return;
    if (Date.now() > limite) throw new Error('no llega: ' + descripcion);
    await pagina.waitForTimeout(40);
  }
}

// Puts the rig in a state of the drawing tests (a line as web::PonerEstadoPrueba
// reads it), draws it at `porcentaje` and compares the canvas with the
// desktop renderer's picture `referencia` (RGBA bytes), in one go: no cycle
// runs in between. The canvas's size and the bytes that differ (-1 when the
// sizes differ), or null when the line is no state.
export const CompararDibujo = (pagina, linea, porcentaje, referencia) =>
  pagina.evaluate(([l, p, base64]) => {
    const { M, Pintar } = window.maqueta;
    M._maqueta_ampliacion(p);
    if (!M.ccall('maqueta_estado_prueba', 'number', ['string'], [l])) return null;
    Pintar();
    const c = document.getElementById('Pantalla');
    const datos = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const bytes = Uint8Array.from(atob(base64), (ch) => ch.charCodeAt(0));
    let distintos = 0;
    if (bytes.length !== datos.length) distintos = -1;
    else for (let i = 0; i < datos.length; ++i) distintos += datos[i] !== bytes[i];
    return { ancho: c.width, alto: c.height, distintos };
  }, [linea, porcentaje, referencia.toString('base64')]);
