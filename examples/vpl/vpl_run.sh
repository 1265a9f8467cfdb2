#!/bin/bash
# vpl_run.sh: el botón «Ejecutar» de una actividad de Moodle VPL que corrige
# con maqueta (véase vpl_evaluate.sh). Enseña al alumno, en la consola, lo
# que pasa con su programa: el veredicto (si no es correcto, cuándo y qué
# comprobación falló), los avisos del programa y la traza, los primeros
# cambios de las salidas y los detectores. No pone nota.

PRACTICA=practica.ini
PROGRAMA=programa.txt

# shellcheck source=/dev/null
[ -f vpl_environment.sh ] && . ./vpl_environment.sh
[ -f "$PROGRAMA" ] || PROGRAMA=${VPL_SUBFILE0:-$PROGRAMA}

rm -rf .maqueta
mkdir .maqueta
{
  echo '#!/bin/bash'
  printf 'programa=%q\n' "$PROGRAMA"
  if cp -- "$PRACTICA" .maqueta/practica.ini 2>/dev/null; then
    cat <<'FIN'
if ! command -v maqueta >/dev/null; then
  echo 'maqueta no está instalado en el servidor de ejecución de VPL'
  exit 2
fi
maqueta --corregir .maqueta/practica.ini "$programa" --traza 2>&1 | head -n 40
exit "${PIPESTATUS[0]}"
FIN
  else
    printf 'echo %q\n' "Falta la práctica «$PRACTICA» en «Ficheros para la ejecución»"
    echo 'exit 2'
  fi
} > vpl_execution
chmod +x vpl_execution
