// The display options in the page: the «Dibujar» flags, the colours and the
// names drawn as the desktop renderer draws them, the names on the valve
// labels, the speed of each actuator, the hints, what the browser keeps and
// «Valores iniciales».
import { readFileSync } from 'node:fs';
import assert from 'node:assert/strict';
import { prueba, CompararDibujo, Llamar, Posicion } from './comun.mjs';

const kDibujar = ['Base1', 'Grua1', 'Brazo1', 'Mano1', 'Independientes1', 'Aire1', 'Nombres2', 'ActuadoresTransparentes1'];
const kColores = ['ColordelasPiezas1', 'Embolo1', 'ColordelAire2', 'DelAireComprimido1'];

const Abrir = (pagina, menu) => pagina.$eval('#' + menu, (d) => { d.open = true; });
const Texto = (pagina, funcion, ...args) =>
  pagina.evaluate(([f, a]) => window.maqueta.texto(window.maqueta.M['_' + f](...a)), [funcion, args]);

async function Renombrar(pagina, nombres) {
  await Abrir(pagina, 'Maqueta1');
  await pagina.click('#Nombres1');
  for (const [k, nombre] of nombres.entries()) await pagina.fill('#Edit' + (k + 1), nombre);
  await pagina.click('#Form5_BitBtn1');
}

// Moves a speed bar as the user drags it.
const Barra = (pagina, id, valor) => pagina.$eval('#' + id, (barra, v) => {
  barra.value = v;
  barra.dispatchEvent(new Event('input'));
}, valor);

prueba('con otras opciones, colores y nombres el dibujo es el de la ventana, píxel a píxel', async ({ pagina, errores }) => {
  const lineas = readFileSync(process.env.ESTADOS_OPCIONES, 'utf8').split('\n').filter((l) => l && l[0] !== '#');
  assert.ok(lineas.length >= 3);
  await Abrir(pagina, 'Maqueta1');
  for (const [n, linea] of lineas.entries()) {
    const campos = linea.split(/\s+/);
    // The options through the menu, as a student sets them: the flags of
    // the line in the order Base, Grua, Brazo, Mano, Aire, Nombres,
    // Independientes, and its transparent actuators.
    const capas = campos[8];
    // "Independientes" keeps the carries of the moment it is ticked: those
    // of strokes 0, as the desktop's fresh renderer has them. The outputs
    // hold every stroke at 0, so that the page's clock moves nothing
    // meanwhile.
    await pagina.evaluate(() => window.maqueta.M.ccall('maqueta_estado_prueba', 'number', ['string'], ['0 0 0 0 1010010100 0000000000 0 0']));
    const marcas = { Base1: capas[0], Grua1: capas[1], Brazo1: capas[2], Mano1: capas[3], Aire1: capas[4],
      Nombres2: capas[5], Independientes1: capas[6], ActuadoresTransparentes1: campos[7] };
    for (const [id, marca] of Object.entries(marcas)) await pagina.setChecked('#' + id, marca === '1');
    for (const [k, id] of kColores.entries()) await pagina.fill('#' + id, campos[9 + k].toLowerCase());
    await Renombrar(pagina, campos.slice(13, 17).map((c) => (c === '-' ? '' : c)));
    await Abrir(pagina, 'Maqueta1');
    for (const [k, id] of kDibujar.entries()) {
      assert.equal(await Llamar(pagina, 'maqueta_opcion', k), marcas[id] === '1' ? 1 : 0, id);
    }
    for (const [k] of kColores.entries()) {
      assert.equal(await Llamar(pagina, 'maqueta_color', k), parseInt(campos[9 + k].slice(1), 16));
    }
    // The rig state alone; the options are those the menu set.
    const estado = campos.slice(0, 8).join(' ');
    for (const porcentaje of [100, 150, 200]) {
      const referencia = readFileSync(`${process.env.REFERENCIAS_OPCIONES}/${n}_${porcentaje}.rgba`);
      const { distintos } = await CompararDibujo(pagina, estado, porcentaje, referencia);
      assert.equal(distintos, 0, `estado ${n} a ${porcentaje} %: ${distintos} bytes distintos`);
    }
  }
  assert.deepEqual(errores, []);
});

prueba('los nombres: dos caracteres en mayúsculas, en los rótulos de las válvulas y en los menús', async ({ pagina, errores }) => {
  // At start S1, S3, S4 and S6 are on.
  assert.deepEqual(await Promise.all([25, 26, 27, 28].map((n) => pagina.textContent('#Label' + n))), ['A-', 'B-', 'C+', 'D+']);
  await Abrir(pagina, 'Maqueta1');
  await pagina.click('#Nombres1');
  assert.equal(await pagina.textContent('#Form5_Caption'), 'Nombre de los actuadores');
  assert.equal(await pagina.inputValue('#Edit1'), 'A');
  // Typed in lower case, three letters: the first two, upper case.
  await pagina.fill('#Edit1', '');
  await pagina.type('#Edit1', 'xyz');
  assert.equal(await pagina.inputValue('#Edit1'), 'XYZ');
  await pagina.fill('#Edit2', '');
  await pagina.fill('#Edit3', 'ñu');
  await pagina.click('#Form5_BitBtn1');
  assert.deepEqual([await Texto(pagina, 'maqueta_nombre', 0), await Texto(pagina, 'maqueta_nombre', 1),
    await Texto(pagina, 'maqueta_nombre', 2)], ['XY', '', 'ÑU']);
  // At once, without a valve moving.
  assert.deepEqual(await Promise.all([25, 26, 27, 28].map((n) => pagina.textContent('#Label' + n))), ['XY-', '-', 'ÑU+', 'D+']);
  assert.equal(await pagina.textContent('#ActuadorN11'), "Actuador 'XY'");
  assert.equal(await pagina.textContent('#ActuadorN21'), "Actuador ''");
  // «Cancelar» changes nothing.
  await pagina.click('#Nombres1');
  await pagina.fill('#Edit4', 'QQ');
  await pagina.click('#Form5_BitBtn2');
  assert.equal(await Texto(pagina, 'maqueta_nombre', 3), 'D');
  assert.deepEqual(errores, []);
});

prueba('la velocidad de cada actuador: el diálogo de la ventana, y los ciclos de una carrera', async ({ pagina, errores }) => {
  await pagina.waitForSelector('body[data-reposo="si"]', { timeout: 20000 });
  assert.equal(await Posicion(pagina, 0), 160);
  await Abrir(pagina, 'Velocidad1');
  assert.equal(await pagina.textContent('#ActuadorN11'), "Actuador 'A'");
  await pagina.click('#ActuadorN11');
  assert.equal(await pagina.textContent('#Form4_Caption'), 'Ajuste de la velocidad del Actuador A');
  assert.deepEqual([await pagina.inputValue('#TrackBar1'), await pagina.inputValue('#TrackBar2')], ['80', '80']);
  assert.equal(await pagina.textContent('#Form4_Label1'), 'Velocidad de salida:');
  // The percentage: 1.25 a step, truncated.
  for (const [posicion, porcentaje] of [[80, 100], [1, 1], [2, 2], [3, 3], [6, 7]]) {
    await Barra(pagina, 'TrackBar1', posicion);
    assert.equal(await pagina.textContent('#Form4_Label1'), `Velocidad de salida del actuador: ${porcentaje}%`);
  }
  await Barra(pagina, 'TrackBar2', 40);
  assert.equal(await pagina.textContent('#Form4_Label2'), 'Velocidad de entrada del actuador: 50%');
  await pagina.click('#Form4_BitBtn1');
  assert.deepEqual([await Llamar(pagina, 'maqueta_velocidad_salida', 0), await Llamar(pagina, 'maqueta_velocidad_salida', 1)], [6, 40]);
  // «Cancelar» keeps both.
  await pagina.click('#ActuadorN11');
  assert.equal(await pagina.inputValue('#TrackBar1'), '6');
  await Barra(pagina, 'TrackBar1', 70);
  await Barra(pagina, 'TrackBar2', 70);
  await pagina.click('#Form4_BitBtn2');
  assert.deepEqual([await Llamar(pagina, 'maqueta_velocidad_salida', 0), await Llamar(pagina, 'maqueta_velocidad_salida', 1)], [6, 40]);

  // The general speed caps it: medium, 20 a cycle.
  await pagina.selectOption('#General1', '20');
  await pagina.waitForSelector('body[data-reposo="si"]', { timeout: 20000 });
  // A stroke cycle by cycle, with no clock tick in between: the valve
  // button, then cycles until A stands still.
  const Carrera = () => pagina.evaluate(() => {
    const { M } = window.maqueta;
    document.getElementById('SpeedButton1').click();
    const pasos = [];
    let antes = M._maqueta_posicion(0);
    for (let n = 0; n < 200; ++n) {
      M._maqueta_ciclo(performance.now());
      const ahora = M._maqueta_posicion(0);
      if (ahora !== antes) pasos.push(ahora);
      else if (pasos.length) break;
      antes = ahora;
    }
    return pasos;
  });
  // Towards 0 with S0 at 6: 26 steps of 6 and the last 4.
  const ida = Array.from({ length: 26 }, (_, k) => 160 - 6 * (k + 1));
  assert.deepEqual(await Carrera(), [...ida, 0]);
  // Back with S1 at 40, under the general 20: eight steps of 20.
  assert.deepEqual(await Carrera(), Array.from({ length: 8 }, (_, k) => 20 * (k + 1)));
  assert.deepEqual(errores, []);
});

prueba('las opciones quedan en el navegador y «Valores iniciales» vuelve a las de partida', async ({ pagina, errores }) => {
  assert.ok(await pagina.getAttribute('#Pantalla', 'title'));
  await Abrir(pagina, 'Maqueta1');
  await pagina.uncheck('#Grua1');
  await pagina.check('#Independientes1');
  await pagina.check('#ActuadoresTransparentes1');
  await pagina.fill('#Embolo1', '#ff0000');
  await Renombrar(pagina, ['P1', 'Q', 'R', 'S']);
  await Abrir(pagina, 'Velocidad1');
  await pagina.click('#ActuadorN21');
  assert.equal(await pagina.textContent('#Form4_Caption'), 'Ajuste de la velocidad del Actuador Q');
  await Barra(pagina, 'TrackBar1', 12);
  await Barra(pagina, 'TrackBar2', 33);
  await pagina.click('#Form4_BitBtn1');
  // Hints off: no title left on the window's components.
  await pagina.uncheck('#Ayudaenpantalla1');
  assert.equal(await pagina.getAttribute('#Pantalla', 'title'), null);
  assert.equal(await pagina.$$eval('#Form1 [title]', (l) => l.length), 0);
  await pagina.selectOption('#Ampliacion', '150');

  const Guardado = () => pagina.evaluate(() => ({
    opciones: [0, 1, 2, 3, 4, 5, 6, 7].map((k) => window.maqueta.M._maqueta_opcion(k)),
    embolos: window.maqueta.M._maqueta_color(1),
    nombres: [0, 1, 2, 3].map((k) => window.maqueta.texto(window.maqueta.M._maqueta_nombre(k))),
    velocidades: [0, 1, 2, 3, 4, 5, 6, 7].map((s) => window.maqueta.M._maqueta_velocidad_salida(s)),
    ayuda: window.maqueta.M._maqueta_ayuda(),
    marcas: ['Grua1', 'Independientes1', 'ActuadoresTransparentes1', 'Ayudaenpantalla1'].map((id) => document.getElementById(id).checked),
    rotulos: [25, 26].map((n) => document.getElementById('Label' + n).textContent),
    menu: document.getElementById('ActuadorN11').textContent,
    titulo: document.getElementById('Pantalla').getAttribute('title'),
  }));
  const cambiado = {
    opciones: [1, 0, 1, 1, 1, 1, 1, 1],
    embolos: 0xff0000,
    nombres: ['P1', 'Q', 'R', 'S'],
    velocidades: [80, 80, 12, 33, 80, 80, 80, 80],
    ayuda: 0,
    marcas: [false, true, true, false],
    rotulos: ['P1-', 'Q-'],
    menu: "Actuador 'P1'",
    titulo: null,
  };
  assert.deepEqual(await Guardado(), cambiado);
  await pagina.reload();
  await pagina.waitForSelector('body[data-listo="si"]');
  assert.deepEqual(await Guardado(), cambiado);
  // The kept "Independientes" holds the parts from the first rest on; the
  // clock sleeps after it.
  await pagina.waitForSelector('body[data-reposo="si"]', { timeout: 20000 });

  // In the simulated CQM1's mode the page says to go to manual first (the
  // CQM1 takes the rig only with a program; this one moves nothing).
  await pagina.fill('#Programa', 'END(01)\n');
  await pagina.click('#Cargar');
  await pagina.click('#BotonSerie');
  await pagina.waitForSelector('#BotonSerie[aria-pressed="true"]');
  await Abrir(pagina, 'Maqueta1');
  const mensajes = [];
  pagina.on('dialog', (d) => { mensajes.push(d.message()); d.accept(); });
  await pagina.click('#ValoresIniciales1');
  assert.equal(mensajes[0], 'Para volver a los valores iniciales, pasa antes al modo manual.');
  assert.deepEqual(await Guardado(), cambiado);
  await pagina.click('#BotonManual');
  await pagina.click('#ValoresIniciales1');
  assert.ok(mensajes[1].startsWith('¿Volver a los valores iniciales?'), mensajes[1]);
  const inicial = {
    opciones: [1, 1, 1, 1, 0, 1, 1, 0],
    embolos: 0xc0c0c0,
    nombres: ['A', 'B', 'C', 'D'],
    velocidades: [80, 80, 80, 80, 80, 80, 80, 80],
    ayuda: 1,
    marcas: [true, false, false, true],
    rotulos: ['A-', 'B-'],
    menu: "Actuador 'A'",
    titulo: 'Haz click sobre la Pantalla para desplazar',
  };
  assert.deepEqual(await Guardado(), inicial);
  assert.equal(await pagina.inputValue('#Ampliacion'), '100');
  assert.deepEqual(await pagina.$eval('#Pantalla', (c) => [c.width, c.height]), [520, 380]);
  assert.equal(await pagina.evaluate(() => localStorage.getItem('maqueta.opciones')), null);
  await pagina.reload();
  await pagina.waitForSelector('body[data-listo="si"]');
  assert.deepEqual(await Guardado(), inicial);

  // What the browser holds is read as the desktop reads its file: a value
  // that is not one is left out; a long name keeps its first two letters.
  await pagina.evaluate(() => localStorage.setItem('maqueta.opciones', [
    'ver/base=false', 'ver/grua=quizá', 'colores/piezas=rojo', 'colores/embolos=#00FF00',
    'velocidad/salida0=500', 'velocidad/salida1=0', 'velocidad/salida2=7', 'nombres/actuador1=ABC',
    'ver/ayuda_en_pantalla=1', 'otra/clave=true', 'sin igual'].join('\n')));
  await pagina.reload();
  await pagina.waitForSelector('body[data-listo="si"]');
  assert.deepEqual(await Guardado(), {
    ...inicial,
    opciones: [0, 1, 1, 1, 0, 1, 1, 0],
    embolos: 0x00ff00,
    nombres: ['AB', 'B', 'C', 'D'],
    velocidades: [80, 80, 7, 80, 80, 80, 80, 80],
    rotulos: ['AB-', 'B-'],
    menu: "Actuador 'AB'",
  });
  assert.equal(await Llamar(pagina, 'maqueta_color', 0), 0x000080);
  assert.deepEqual(errores, []);
});
